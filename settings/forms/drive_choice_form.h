#ifndef VELMORI_SETTINGS_FORMS_DRIVE_CHOICE_FORM_H_
#define VELMORI_SETTINGS_FORMS_DRIVE_CHOICE_FORM_H_

// frmFD: the drive to export the settings to or import them from, and the
// direction. It stays open for another choice when the drive cannot be
// read or holds nothing to import.

#include <cstdint>
#include <vector>

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_drives.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"

class QComboBox;

namespace velmori {

class DriveChoiceForm : public SettingsDialog {
 public:
  // Offers the context's drives, for its fd_mode.
  explicit DriveChoiceForm(const DialogContext& context);

 private:
  void Build() override;
  void Run();

  int16_t fd_mode_;
  std::vector<Drive> drives_;
  QComboBox* drive_list_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_DRIVE_CHOICE_FORM_H_
