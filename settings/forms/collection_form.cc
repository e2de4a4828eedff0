#include "settings/forms/collection_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {

CollectionForm::CollectionForm(MessageSeam& seam, QWidget* parent)
    : SettingsDialog(seam, nullptr, parent) {
  Build();
}

void CollectionForm::Build() {
  MakeFixedDialog(this, "frmSyuSyu", "収集設定");

  QPushButton* run = MakeButton(this, "cmdSyuRun", "収集開始", "収集処理を開始します。");
  QPushButton* stop = MakeButton(this, "cmdSyuEnd", "収集終了", "収集処理を停止します。");
  for (QPushButton* b : {run, stop}) b->setMinimumSize(150, 40);
  auto* collection = new QHBoxLayout;
  collection->addWidget(run);
  collection->addWidget(stop);

  minute_ = MakeList(this, "cmbMin", "毎時間の集計ﾀｲﾐﾝｸﾞを指定します。");
  keep_days_ = MakeTextBox(this, "txtSaveDay", "生データの保存期間を指定します。");
  keep_days_->setMaximumWidth(90);
  // Holds the engine's item as it was read last; never shown.
  engine_item_ = MakeTextBox(this, "txtDDEPoke", "");
  engine_item_->setVisible(false);
  auto* keys = new QGridLayout;
  keys->addWidget(MakeLabel(this, "集計ﾀｲﾐﾝｸﾞ"), 0, 0);
  keys->addWidget(minute_, 0, 1);
  keys->addWidget(MakeLabel(this, "分"), 0, 2);
  keys->addWidget(MakeLabel(this, "保存期間"), 1, 0);
  keys->addWidget(keep_days_, 1, 1);
  keys->addWidget(MakeLabel(this, "日"), 1, 2);
  keys->setColumnStretch(3, 1);

  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterSettingsButton, kCloseButton);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 20, 20, 14);
  outer->addLayout(collection);
  outer->addSpacing(16);
  outer->addLayout(keys);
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

void CollectionForm::Load() {
  LoadState([&] { OpenCollection(state_, file_); });
}

void CollectionForm::ReadControls() {
  state_.minute.chosen = ChosenEntry(minute_);
  state_.raw_keep_days = U(keep_days_->text());
}

void CollectionForm::Render() {
  ShowList(minute_, state_.minute);
  if (keep_days_->text() != Q(state_.raw_keep_days)) keep_days_->setText(Q(state_.raw_keep_days));
  engine_item_->setText(Q(state_.engine_item));
}

KeyControls CollectionForm::ControlsOfKeys() const {
  return {
      {&keys::kHourlyStartMinute, minute_},
      {&keys::kRawDataDay, keep_days_},
  };
}

}  // namespace velmori
