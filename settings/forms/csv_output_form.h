#ifndef VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_
#define VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_

// frmCsvOut, the CSV-export settings, on screen.

#include <QDialog>

#include "platform/message_seam.h"
#include "settings/config_file.h"
#include "settings/forms/keep_painted.h"
#include "settings/csv_output.h"

class QLineEdit;
class QRadioButton;

namespace velmori {

class CsvOutputForm : public QDialog {
 public:
  explicit CsvOutputForm(MessageSeam& seam, QWidget* parent = nullptr);

  void Load();
  const CsvOutputState& state() const { return state_; }

 private:
  void Build();
  void ReadControls();
  void Render();

  MessageSeam& seam_;
  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  CsvOutputState state_;
  QRadioButton *Option4_, *Option3_;
  QLineEdit* txtCsvPath_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_CSV_OUTPUT_FORM_H_
