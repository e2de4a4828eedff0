#include "settings/forms/seal_boxes_form.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeSealBoxesForm(const DialogContext& context) {
  return std::make_unique<SealBoxesForm>(context);
}

namespace {

std::string Indexed(const char* name, int index) {
  return std::string(name) + "(" + std::to_string(index) + ")";
}

}  // namespace

SealBoxesForm::SealBoxesForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

void SealBoxesForm::Build() {
  MakeFixedDialog(this, "frmInkan", "印鑑欄設定");

  // The count options from なし at the left to ４ at the right.
  const char* counts[] = {"なし", "１", "２", "３", "４"};
  auto* group = new QButtonGroup(this);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(MakeLabel(this, "印鑑欄数"));
  for (int i = 0; i <= kMaxSealBoxes; ++i) {
    QRadioButton* option = MakeOption(this, Indexed("optInkan", i).c_str(), counts[i], "");
    group->addButton(option, i);
    // The group shows the count by its first option.
    if (i == 0) keys_.Bind(keys::kSealBoxCount, option);
    count_row->addWidget(option);
  }
  count_row->addStretch(1);

  // The boxes in a row, box 4 at the left and box 1 at the right, each
  // caption at the top of its outline.
  auto* box_row = new QHBoxLayout;
  box_row->addStretch(1);  // takes the place of the hidden boxes at the left
  for (int i = kMaxSealBoxes - 1; i >= 0; --i) {
    auto* outline = new QFrame(this);
    outline->setObjectName(Indexed("shpInkan", i));
    outline->setFrameShape(QFrame::Box);
    outline->setFixedSize(96, 104);
    auto* caption = keys_.Make<QLineEdit>(keys::kSealBoxTitle[i], outline);
    LimitCp932Bytes(caption, kSealCaptionBytes);
    caption->setAlignment(Qt::AlignCenter);
    auto* inside = new QVBoxLayout(outline);
    inside->setContentsMargins(2, 2, 2, 2);
    inside->addWidget(caption);
    inside->addStretch(1);
    outlines_[i] = outline;
    box_row->addWidget(outline);
  }
  // The row keeps its size when boxes are hidden, so box 1 stays at the
  // right.
  auto* boxes = new QWidget(this);
  boxes->setLayout(box_row);
  boxes->setFixedSize(boxes->sizeHint());

  QWidget* first_page_only = keys_.Make(keys::kSealsOnFirstPageOnly, this);
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton, first_page_only);

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(count_row);
  outer->addWidget(boxes);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // Every way of choosing an option (the mouse, the arrow keys, an
  // accessibility action, which toggles it without a click) turns it on;
  // the dialog's own showing of the count it already holds is no choice.
  connect(group, &QButtonGroup::idToggled, this, [this](int count, bool on) {
    if (on && count != state_.box_count) Handle([&] { ChooseSealCount(state_, count); });
  });
  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterSealBoxes(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool SealBoxesForm::Load() {
  LoadState([&] { OpenSealBoxes(state_, file_); });
  return true;  // shown even when the file could not be read, which was told
}

void SealBoxesForm::ReadControls() { keys_.Read(state_); }

void SealBoxesForm::Render() {
  keys_.Show(state_);
  // A hidden box keeps its caption.
  for (int i = 0; i < kMaxSealBoxes; ++i) outlines_[i]->setVisible(SealBoxShown(state_, i));
}

KeyControls SealBoxesForm::ControlsOfKeys() const { return keys_.Map(); }

}  // namespace velmori
