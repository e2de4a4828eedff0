#include "settings/forms/csv_output_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {

CsvOutputForm::CsvOutputForm(MessageSeam& seam, QWidget* parent)
    : SettingsDialog(seam, nullptr, parent) {
  Build();
}

void CsvOutputForm::Build() {
  MakeFixedDialog(this, "frmCsvOut", "ファイル出力設定");
  QGroupBox* frame = MakeFrame(this, "出  力 ");
  auto* grid = new QGridLayout(frame);
  to_file_ = MakeOption(frame, "Option4", "ファイル出力する", "");
  no_file_ = MakeOption(frame, "Option3", "ファイル出力しない", "");
  PairOptions(frame, to_file_, no_file_);
  csv_path_ = MakeTextBox(frame, "txtCsvPath", "出力場所を指定します。");
  csv_path_->setMinimumWidth(320);
  grid->addWidget(to_file_, 0, 0);
  grid->addWidget(no_file_, 0, 1);
  grid->addWidget(MakeLabel(frame, "保存先"), 1, 0);
  grid->addWidget(csv_path_, 1, 1, 1, 2);

  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(frame);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterCsvOutput(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CsvOutputForm::Load() {
  LoadState([&] { OpenCsvOutput(state_, file_); });
}

void CsvOutputForm::ReadControls() {
  state_.file_output = to_file_->isChecked();
  state_.csv_path = U(csv_path_->text());
}

void CsvOutputForm::Render() {
  (state_.file_output ? to_file_ : no_file_)->setChecked(true);
  if (csv_path_->text() != Q(state_.csv_path)) csv_path_->setText(Q(state_.csv_path));
}

KeyControls CsvOutputForm::ControlsOfKeys() const {
  return {
      {&keys::kFileCsvOut, to_file_},
      {&keys::kFileDir, csv_path_},
  };
}

}  // namespace velmori
