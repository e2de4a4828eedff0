/*
 * Shows the CSV output settings: the keys of CsvOutputKeys in a framed grid, with a register and
 * close row beneath. Load fills state_ through file_, ReadControls and Render move values between
 * the controls and state_, and register runs RegisterCsvOutput inside Handle with state_ and
 * file_.
 */
#include "settings/forms/csv_output_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeCsvOutputForm(const DialogContext& context) {
  return std::make_unique<CsvOutputForm>(context);
}

CsvOutputForm::CsvOutputForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

void CsvOutputForm::Build() {
  MakeFixedDialog(this, "frmCsvOut", "ファイル出力設定");
  QGroupBox* frame = MakeFrame(this, "出  力 ");
  auto* grid = new QGridLayout(frame);
  keys_.Place(0, frame, grid);
  // Only the folder key's control is widened, so a long path fits.
  keys_.Of(keys::kFileDir)->setMinimumWidth(320);

  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(frame);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterCsvOutput(state_, file_, seam()); }); });
  // Close accepts, which hides the dialog without writing anything.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool CsvOutputForm::Load() {
  LoadState([&] { OpenCsvOutput(state_, file_); });
  return true;  // shown even when the file could not be read, which was told
}

void CsvOutputForm::ReadControls() { keys_.Read(state_); }

void CsvOutputForm::Render() { keys_.Show(state_); }

KeyControls CsvOutputForm::ControlsOfKeys() const { return keys_.Map(); }

}  // namespace velmori
