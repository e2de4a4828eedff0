#ifndef VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_
#define VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_

// frmMente, the printing and storage settings, on screen; it opens the
// CSV-export, seal-box and data clear dialogs over itself and runs the
// copy and the compaction of the databases.

#include <string>
#include <vector>

#include "platform/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/settings_dialog.h"
#include "settings/print_storage.h"
#include "settings/session.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace velmori {

class PrintStorageForm : public SettingsDialog {
 public:
  PrintStorageForm(SettingsSession& session, MessageSeam& seam, QWidget* parent = nullptr);

  // Fills the lists (`printers` after the blank entry) and reads every key.
  void Load(const std::vector<std::string>& printers);

  const PrintStorageState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  PrintStorageState state_;

  QComboBox *keep_years_, *backup_keep_years_, *printer_, *paper_size_, *print_hour_;
  QRadioButton *backup_, *no_backup_, *no_timed_print_, *timed_print_;
  QLineEdit* backup_path_;
  QCheckBox *print_daily_, *print_monthly_, *print_yearly_, *weather_column_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_
