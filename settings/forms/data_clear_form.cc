/*
 * Shows the data clear: one radio option per entry of kDataClearCaptions, grouped so that checking
 * one unchecks the rest, with 実行 and 取消. 実行 hands the checked index to ClearData and closes the
 * dialog only when ClearData answers true; 取消 rejects.
 */
#include "settings/forms/data_clear_form.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "platform/qt/qt_keep_painted.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeDataClearForm(const DialogContext& context) {
  return std::make_unique<DataClearForm>(context);
}

DataClearForm::DataClearForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

void DataClearForm::Build() {
  MakeFixedDialog(this, "frmDataClear", "データクリア画面");
  auto* group = new QButtonGroup(this);
  auto* options = new QVBoxLayout;
  for (int i = 0; i < kDataClearOptionCount; ++i) {
    const std::string name = "Option1(" + std::to_string(i) + ")";
    kinds_[i] = MakeOption(this, name.c_str(), kDataClearCaptions[i], "");
    // The option's group id is its index, the same number chosen returns.
    group->addButton(kinds_[i], i);
    options->addWidget(kinds_[i]);
  }
  // The first option, 全データ, is checked from the start, so there is a choice before any click.
  kinds_[0]->setChecked(true);

  const auto [buttons, run, cancel] = MakeButtonRow(this, kRunButton, kCancelButton);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->addLayout(options);
  outer->addSpacing(12);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // The clearing may wait for an aggregation run's write: the window
  // stays painted meanwhile.
  connect(run, &QPushButton::clicked, this, [this] {
    Handle([&] {
      // A false answer, as for a question answered No, leaves the dialog open for another choice.
      if (ClearData(session(), chosen(), seam(), RunKeepingPainted)) accept();
    });
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int DataClearForm::chosen() const {
  for (int i = 0; i < kDataClearOptionCount; ++i) {
    if (kinds_[i]->isChecked()) return i;
  }
  // Reached only if no option is checked; the first option, 全データ, is then taken.
  return 0;
}

}  // namespace velmori
