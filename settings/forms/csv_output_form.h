#ifndef VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_
#define VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_

// frmCsvOut, the CSV-export settings, on screen.

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/csv_output.h"
#include "settings/forms/key_controls.h"
#include "settings/forms/settings_dialog.h"

namespace velmori {

class CsvOutputForm : public SettingsDialog {
 public:
  explicit CsvOutputForm(const DialogContext& context);

  bool Load() override;
  const CsvOutputState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  CsvOutputState state_;
  FormKeys<CsvOutputState> keys_{CsvOutputKeys()};
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_
