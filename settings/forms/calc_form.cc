/*
 * Shows the formula of a calculated tag: six operand boxes A to F and a formula box, each edit
 * written straight into session().CalcForm by its textChanged handler. Render copies the session
 * back into the boxes with their signals blocked, so showing a value does not write it back. A
 * double click on an operand box, caught by the dialog's event filter, records which operand is
 * being picked and opens the tag list in formula mode; the list's tag_chosen callback stores the
 * tag in that Memory slot and renders again.
 */
#include "settings/forms/calc_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeCalcForm(const DialogContext& context) {
  return std::make_unique<CalcForm>(context);
}

CalcForm::CalcForm(const DialogContext& context) : SettingsDialog(context) {
  Build();
  Render();
}

void CalcForm::Build() {
  MakeFixedDialog(this, "frmCalc", "計算式");

  static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};
  auto* operands = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    const std::string index = "(" + std::to_string(i) + ")";
    QLabel* label = MakeLabel(this, kLetters[i], ("Label1" + index).c_str());
    QLineEdit* box =
        MakeTextBox(this, ("Memory" + index).c_str(), "ダブルクリックし、タグを選択します。");
    box->setMinimumWidth(150);
    // The dialog watches each operand box's events, which is how eventFilter sees its double
    // clicks.
    box->installEventFilter(this);
    memory_[static_cast<size_t>(i)] = box;
    // 0, 1, 2 above 3, 4, 5.
    operands->addWidget(label, i / 3, (i % 3) * 2, Qt::AlignRight);
    operands->addWidget(box, i / 3, (i % 3) * 2 + 1);
    connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // The slot is indexed by the captured i, so box 3 writes Memory[3] whatever was picked last.
      session().CalcForm.Memory[static_cast<size_t>(i)] = U(text);
    });
  }

  QLabel* formula_label = MakeLabel(this, "計算式", "Label2");
  formula_ = MakeTextBox(this, "txtCalc", "計算式を手入力します。");
  connect(formula_, &QLineEdit::textChanged, this,
          [this](const QString& text) { session().CalcForm.formula = U(text); });

  // Its way out alone.
  const ButtonLine buttons = MakeButtonLine(this, {}, {"cmdOK", "OK", "画面を閉じます。"});
  connect(buttons.close, &QPushButton::clicked, this, &QDialog::accept);

  auto* formula = new QHBoxLayout;
  formula->addWidget(formula_label);
  formula->addWidget(formula_, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(operands);
  column->addLayout(formula);
  column->addLayout(buttons.layout);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void CalcForm::Render() {
  for (size_t i = 0; i < memory_.size(); ++i) {
    const QSignalBlocker quiet(memory_[i]);
    memory_[i]->setText(Q(session().CalcForm.Memory[i]));
  }
  const QSignalBlocker quiet(formula_);
  formula_->setText(Q(session().CalcForm.formula));
}

bool CalcForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (size_t i = 0; i < memory_.size(); ++i) {
      if (watched == memory_[i]) {
        PickOperand(static_cast<int>(i));
        // Returning true keeps the double click from the box itself once it has opened the list.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CalcForm::PickOperand(int index) {
  Handle([&] {
    session().TagList.mode = kTagListForFormula;
    session().CalcForm.operand_index = static_cast<int16_t>(index);
    DialogContext list = Over();
    list.tag_chosen = [this](const TagListRow& tag) {
      // The slot comes from operand_index as stored in the session when the tag comes back, not
      // from a captured index.
      session().CalcForm.Memory[static_cast<size_t>(session().CalcForm.operand_index)] = tag.TAG;
      Render();
    };
    OpenDialog(DialogKind::kTagList, list);
  });
}

}  // namespace velmori
