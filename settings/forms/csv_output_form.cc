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
  Option4_ = MakeOption(frame, "Option4", "ファイル出力する", "");
  Option3_ = MakeOption(frame, "Option3", "ファイル出力しない", "");
  PairOptions(frame, Option4_, Option3_);
  txtCsvPath_ = MakeTextBox(frame, "txtCsvPath", "出力場所を指定します。");
  txtCsvPath_->setMinimumWidth(320);
  grid->addWidget(Option4_, 0, 0);
  grid->addWidget(Option3_, 0, 1);
  grid->addWidget(MakeLabel(frame, "保存先"), 1, 0);
  grid->addWidget(txtCsvPath_, 1, 1, 1, 2);

  const auto [buttons, touroku, close] = MakeButtonRow(this, kRegisterContentsButton, kCloseButton);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(frame);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(touroku, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterCsvOutput(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CsvOutputForm::Load() {
  LoadState([&] { OpenCsvOutput(state_, file_); });
}

void CsvOutputForm::ReadControls() {
  state_.file_output = Option4_->isChecked();
  state_.csv_path = U(txtCsvPath_->text());
}

void CsvOutputForm::Render() {
  (state_.file_output ? Option4_ : Option3_)->setChecked(true);
  if (txtCsvPath_->text() != Q(state_.csv_path)) txtCsvPath_->setText(Q(state_.csv_path));
}

KeyControls CsvOutputForm::ControlsOfKeys() const {
  return {
      {&keys::kFileCsvOut, Option4_},
      {&keys::kFileDir, txtCsvPath_},
  };
}

}  // namespace velmori
