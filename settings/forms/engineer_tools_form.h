#ifndef VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_
#define VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_

// frmMain, the engineer tools, on screen: the export and import of the
// settings (through frmFD) and the tag-master workbook tool.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_drives.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"

namespace velmori {

class EngineerToolsForm : public SettingsDialog {
 public:
  // The context's drives give the drive list each time frmFD opens.
  explicit EngineerToolsForm(const DialogContext& context);

  // The direction frmFD was last opened for.
  int16_t fd_mode() const { return fd_mode_; }

 private:
  void Build() override;
  void OpenDriveChoice(int16_t fd_mode);

  std::function<std::vector<Drive>()> drives_;
  int16_t fd_mode_ = 0;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_
