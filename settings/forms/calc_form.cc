#include "settings/forms/calc_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"
#include "settings/forms/tag_list_form.h"

namespace velmori {

CalcForm::CalcForm(SettingsSession& session, MessageSeam& seam, QWidget* parent)
    : QDialog(parent), session_(session), seam_(seam) {
  Build();
  Render();
}

void CalcForm::Build() {
  MakeFixedDialog(this, "frmCalc", "計算式");

  static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};
  auto* operands = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(Q(kLetters[i]), this);
    label->setObjectName(QString("Label1(%1)").arg(i));
    auto* box = new QLineEdit(this);
    box->setObjectName(QString("Memory(%1)").arg(i));
    box->setToolTip(Q("ダブルクリックし、タグを選択します。"));
    box->setMinimumWidth(150);
    box->installEventFilter(this);
    memory_[static_cast<size_t>(i)] = box;
    // 0, 1, 2 above 3, 4, 5.
    operands->addWidget(label, i / 3, (i % 3) * 2, Qt::AlignRight);
    operands->addWidget(box, i / 3, (i % 3) * 2 + 1);
    connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      session_.CalcForm.Memory[static_cast<size_t>(i)] = U(text);
    });
  }

  auto* formula_label = new QLabel(Q("計算式"), this);
  formula_label->setObjectName("Label2");
  formula_ = new QLineEdit(this);
  formula_->setObjectName("txtCalc");
  formula_->setToolTip(Q("計算式を手入力します。"));
  connect(formula_, &QLineEdit::textChanged, this,
          [this](const QString& text) { session_.CalcForm.formula = U(text); });

  auto* ok = new QPushButton(Q("OK"), this);
  ok->setObjectName("cmdOK");
  ok->setToolTip(Q("画面を閉じます。"));
  ok->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* formula = new QHBoxLayout;
  formula->addWidget(formula_label);
  formula->addWidget(formula_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* column = new QVBoxLayout(this);
  column->addLayout(operands);
  column->addLayout(formula);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void CalcForm::Render() {
  for (size_t i = 0; i < memory_.size(); ++i) {
    const QSignalBlocker quiet(memory_[i]);
    memory_[i]->setText(Q(session_.CalcForm.Memory[i]));
  }
  const QSignalBlocker quiet(formula_);
  formula_->setText(Q(session_.CalcForm.formula));
}

bool CalcForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (size_t i = 0; i < memory_.size(); ++i) {
      if (watched == memory_[i]) {
        PickOperand(static_cast<int>(i));
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CalcForm::PickOperand(int index) {
  session_.TagList.mode = kTagListForFormula;
  session_.CalcForm.operand_index = static_cast<int16_t>(index);
  OpenTagList(session_, seam_, this, [this](const TagListRow& tag) {
    session_.CalcForm.Memory[static_cast<size_t>(session_.CalcForm.operand_index)] = tag.TAG;
    Render();
  });
}

}  // namespace velmori
