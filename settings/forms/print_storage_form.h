#ifndef VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_
#define VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_

// frmMente, the printing and storage settings, on screen; it opens the
// CSV-export, seal-box and data clear dialogs over itself and runs the
// copy and the compaction of the databases.

#include <string>
#include <vector>

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/key_controls.h"
#include "settings/forms/settings_dialog.h"
#include "settings/print_storage.h"
#include "settings/session.h"

namespace velmori {

class PrintStorageForm : public SettingsDialog {
 public:
  explicit PrintStorageForm(const DialogContext& context);

  // Fills the lists (the context's printers after the blank entry) and
  // reads every key.
  bool Load() override;

  const PrintStorageState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  QWidget* BuildPrinting();
  QWidget* BuildStorage();
  void ReadControls() override;
  void Render() override;

  std::function<std::vector<std::string>()> printers_;
  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  PrintStorageState state_;

  FormKeys<PrintStorageState> keys_{PrintStorageKeys()};
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_PRINT_STORAGE_FORM_H_
