/*
 * Shows collection start and stop, the keys of CollectionKeys laid out by FormKeys, and a register
 * and close row. Load fills state_ through file_; ReadControls and Render move values between the
 * key controls and state_. Each button runs its action inside Handle with the form's seam: start
 * takes state_, register takes state_ and file_, stop takes neither.
 */
#include "settings/forms/collection_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeCollectionForm(const DialogContext& context) {
  return std::make_unique<CollectionForm>(context);
}

CollectionForm::CollectionForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

void CollectionForm::Build() {
  MakeFixedDialog(this, "frmSyuSyu", "収集設定");

  QPushButton* run = MakeButton(this, "cmdSyuRun", "収集開始", "収集処理を開始します。");
  QPushButton* stop = MakeButton(this, "cmdSyuEnd", "収集終了", "収集処理を停止します。");
  for (QPushButton* b : {run, stop}) b->setMinimumSize(150, 40);
  auto* collection = new QHBoxLayout;
  collection->addWidget(run);
  collection->addWidget(stop);

  auto* settings = new QGridLayout;
  keys_.Place(0, this, settings);
  keys_.Of(keys::kRawDataDay)->setMaximumWidth(90);
  // Column 3 of the grid takes any spare width.
  settings->setColumnStretch(3, 1);
  // Holds the engine's item as it was read last; never shown.
  engine_item_ = MakeTextBox(this, "txtDDEPoke", "");
  engine_item_->setVisible(false);

  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterSettingsButton, kCloseButton);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 20, 20, 14);
  outer->addLayout(collection);
  outer->addSpacing(16);
  outer->addLayout(settings);
  outer->addSpacing(16);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(run, &QPushButton::clicked, this,
          [this] { Handle([&] { StartCollection(state_, seam()); }); });
  connect(stop, &QPushButton::clicked, this, [this] { Handle([&] { StopCollection(seam()); }); });
  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterCollection(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool CollectionForm::Load() {
  // Whatever the opening reports is left to LoadState; the form goes on to be shown.
  LoadState([&] { OpenCollection(state_, file_); });
  return true;  // shown even when the file could not be read, which was told
}

void CollectionForm::ReadControls() { keys_.Read(state_); }

void CollectionForm::Render() {
  keys_.Show(state_);
  // engine_item_ follows state_ only here; ReadControls never reads it back, so it never reaches
  // the state.
  engine_item_->setText(Q(state_.engine_item));
}

KeyControls CollectionForm::ControlsOfKeys() const { return keys_.Map(); }

}  // namespace velmori
