#include "settings/forms/seal_boxes_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {
namespace {

std::string Indexed(const char* name, int index) {
  return std::string(name) + "(" + std::to_string(index) + ")";
}

// The captions, box 1 first.
std::string* Caption(SealBoxState& s, int index) {
  std::string* captions[] = {&s.caption1, &s.caption2, &s.caption3, &s.caption4};
  return captions[index];
}

}  // namespace

SealBoxesForm::SealBoxesForm(MessageSeam& seam, QWidget* parent)
    : SettingsDialog(seam, nullptr, parent) {
  Build();
}

void SealBoxesForm::Build() {
  MakeFixedDialog(this, "frmInkan", "印鑑欄設定");

  // The count options from なし at the left to ４ at the right.
  const char* counts[] = {"なし", "１", "２", "３", "４"};
  auto* group = new QButtonGroup(this);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(MakeLabel(this, "印鑑欄数"));
  for (int i = 0; i <= kMaxSealBoxes; ++i) {
    count_options_[i] = MakeOption(this, Indexed("optInkan", i).c_str(), counts[i], "");
    group->addButton(count_options_[i], i);
    count_row->addWidget(count_options_[i]);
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
    captions_[i] = MakeTextBox(outline, Indexed("txtName", i).c_str(), "全角４文字以内");
    LimitCp932Bytes(captions_[i], kSealCaptionBytes);
    captions_[i]->setAlignment(Qt::AlignCenter);
    auto* inside = new QVBoxLayout(outline);
    inside->setContentsMargins(2, 2, 2, 2);
    inside->addWidget(captions_[i]);
    inside->addStretch(1);
    outlines_[i] = outline;
    box_row->addWidget(outline);
  }
  // The row keeps its size when boxes are hidden, so box 1 stays at the
  // right.
  auto* boxes = new QWidget(this);
  boxes->setLayout(box_row);
  boxes->setFixedSize(boxes->sizeHint());

  first_page_only_ =
      MakeCheckBox(this, "Check1", "1ページ目のみ", "チェックすると1ページ目のみ印鑑欄が出ます。");
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton, first_page_only_);

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(count_row);
  outer->addWidget(boxes);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(group, &QButtonGroup::idClicked, this,
          [this](int count) { Handle([&] { ChooseSealCount(state_, count); }); });
  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterSealBoxes(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void SealBoxesForm::Load() {
  LoadState([&] { OpenSealBoxes(state_, file_); });
}

void SealBoxesForm::ReadControls() {
  for (int i = 0; i < kMaxSealBoxes; ++i) *Caption(state_, i) = U(captions_[i]->text());
  state_.first_page_only = first_page_only_->isChecked();
}

void SealBoxesForm::Render() {
  count_options_[state_.box_count]->setChecked(true);
  for (int i = 0; i < kMaxSealBoxes; ++i) {
    if (captions_[i]->text() != Q(*Caption(state_, i)))
      captions_[i]->setText(Q(*Caption(state_, i)));
    // A hidden box keeps its caption.
    outlines_[i]->setVisible(SealBoxShown(state_, i));
  }
  first_page_only_->setChecked(state_.first_page_only);
}

KeyControls SealBoxesForm::ControlsOfKeys() const {
  return {
      {&keys::kSealBoxCount, count_options_[0]}, {&keys::kSealBoxTitle[0], captions_[0]},
      {&keys::kSealBoxTitle[1], captions_[1]},   {&keys::kSealBoxTitle[2], captions_[2]},
      {&keys::kSealBoxTitle[3], captions_[3]},   {&keys::kSealsOnFirstPageOnly, first_page_only_},
  };
}

}  // namespace velmori
