#ifndef VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_
#define VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_

// frmMain, the engineer tools, on screen: the export and import of the
// settings (through frmFD) and the tag-master workbook tool.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/message_seam.h"
#include "platform/qt/qt_drives.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"

namespace velmori {

class EngineerToolsForm : public SettingsDialog {
 public:
  // `drives` gives the drive list each time frmFD opens.
  using DriveList = std::function<std::vector<Drive>()>;
  EngineerToolsForm(SettingsSession& session, MessageSeam& seam, DriveList drives = MountedDrives,
                    QWidget* parent = nullptr);

  // The direction frmFD was last opened for.
  int16_t fd_mode() const { return fd_mode_; }

 private:
  void Build() override;
  void OpenDriveChoice(int16_t fd_mode);

  DriveList drives_;
  int16_t fd_mode_ = 0;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_ENGINEER_TOOLS_FORM_H_
