/*
 * Builds each key row's control from its spec, places it in a grid between its optional before and
 * after labels, and moves values between controls and state through ReadValue/ShowValue overloads
 * chosen by the value's type. Each overload checks the widget's class with qobject_cast and does
 * nothing when the class does not fit, which is how labels and form-made controls pass through the
 * same loops. An option pair travels as one MadeControl: `control` is the option meaning true,
 * `other` its partner. TabInLayoutOrder walks layouts recursively, sorting grid items by row and
 * then column, and chains the tab order in that walk.
 */
#include "settings/forms/key_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <tuple>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {
namespace {

// Makes the widgets without placing them. kOwn yields an empty MadeControl, which MakeKeyControl
// returns untouched, and the form then supplies its own widget through Bind.
MadeControl MakeUnplaced(const ControlSpec& spec, QWidget* parent) {
  const ControlFace& f = spec.face;
  switch (spec.kind) {
    case ControlKind::kCheckBox: return {MakeCheckBox(parent, f.name, f.caption, f.tip)};
    case ControlKind::kTextBox: return {MakeTextBox(parent, f.name, f.tip)};
    case ControlKind::kList: return {MakeList(parent, f.name, f.tip)};
    case ControlKind::kLabel: return {MakeLabel(parent, f.caption, f.name)};
    case ControlKind::kOptionPair: {
      QRadioButton* first = MakeOption(parent, f.name, f.caption, f.tip);
      QRadioButton* second =
          MakeOption(parent, spec.second.name, spec.second.caption, spec.second.tip);
      PairOptions(parent, first, second);
      // The returned order follows meaning, not position. For the calendar row in the test,
      // second_is_on is true, so `control` is optWest and `other` is optJp.
      if (spec.second_is_on) return {second, first};
      return {first, second};
    }
    case ControlKind::kOwn: break;
  }
  return {};
}

}  // namespace

MadeControl MakeKeyControl(const ControlSpec& spec, QWidget* parent, QGridLayout* grid) {
  const MadeControl made = MakeUnplaced(spec, parent);
  // Without a grid (the Make path) or with nothing made (kOwn), the control stays unplaced and no
  // labels are made.
  if (grid == nullptr || made.control == nullptr) return made;
  if (spec.before != nullptr) {
    // The before label takes the column just left of the control. The test's pair at column 1 gets
    // its heading at column 0.
    grid->addWidget(MakeLabel(parent, spec.before), spec.row, spec.column - 1);
  }
  // A pair always sits in face order, first option then second, whichever of them means true. The
  // spans in the spec are not used for it.
  if (spec.kind == ControlKind::kOptionPair) {
    QWidget* first = spec.second_is_on ? made.other : made.control;
    QWidget* second = spec.second_is_on ? made.control : made.other;
    grid->addWidget(first, spec.row, spec.column);
    grid->addWidget(second, spec.row, spec.column + 1);
  } else {
    grid->addWidget(made.control, spec.row, spec.column, spec.row_span, spec.column_span);
  }
  if (spec.after != nullptr) {
    // A pair fills two columns. Other controls fill their column_span, so a text box at column 1
    // spanning one column gets its after label in column 2.
    const int next = spec.column + (spec.kind == ControlKind::kOptionPair ? 2 : spec.column_span);
    grid->addWidget(MakeLabel(parent, spec.after), spec.row, next);
  }
  return made;
}

void ReadValue(const MadeControl& made, bool& on) {
  const auto* button = qobject_cast<const QAbstractButton*>(made.control);
  // For a pair, `control` is the option meaning true, so its checked state is the flag. A label or
  // any non-button reads as false.
  on = button != nullptr && button->isChecked();
}

void ShowValue(const MadeControl& made, bool on) {
  // A lone checkbox is set either way. A pair only ever checks one of its options.
  if (made.other == nullptr) {
    if (auto* box = qobject_cast<QAbstractButton*>(made.control)) box->setChecked(on);
    return;
  }
  // An option is turned off only by choosing its partner.
  if (auto* option = qobject_cast<QAbstractButton*>(on ? made.control : made.other)) {
    option->setChecked(true);
  }
}

void ReadValue(const MadeControl& made, std::string& text) {
  // Only a line edit is read. A label leaves `text` as it was, which the test shows by keeping
  // "kept".
  if (const auto* box = qobject_cast<const QLineEdit*>(made.control)) text = U(box->text());
}

void ShowValue(const MadeControl& made, const std::string& text) {
  // Set only when it differs, so that the cursor keeps its place.
  if (auto* box = qobject_cast<QLineEdit*>(made.control)) {
    if (box->text() != Q(text)) box->setText(Q(text));
  } else if (auto* label = qobject_cast<QLabel*>(made.control)) {
    label->setText(Q(text));
  }
}

void ReadValue(const MadeControl& made, int32_t& number) {
  const auto* option = qobject_cast<const QAbstractButton*>(made.control);
  // Covers a control that is not a button, and an option bound without a QButtonGroup. Both leave
  // `number` unchanged.
  if (option == nullptr || option->group() == nullptr) return;
  const int id = option->group()->checkedId();
  if (id >= 0) number = id;  // none chosen yet: as it was
}

void ShowValue(const MadeControl& made, int32_t number) {
  const auto* option = qobject_cast<const QAbstractButton*>(made.control);
  if (option == nullptr || option->group() == nullptr) return;
  // button() finds the option whose group id equals `number`. An id with no button changes
  // nothing.
  if (QAbstractButton* chosen = option->group()->button(number)) chosen->setChecked(true);
}

void ReadValue(const MadeControl& made, PickList& list) {
  if (const auto* box = qobject_cast<const QComboBox*>(made.control))
    list.chosen = ChosenEntry(box);
}

void ShowValue(const MadeControl& made, const PickList& list) {
  if (auto* box = qobject_cast<QComboBox*>(made.control)) ShowList(box, list);
}

namespace {

// Declared ahead because CollectItem and CollectTabStops call each other.
void CollectTabStops(QLayout* layout, std::vector<QWidget*>& stops);

void CollectItem(QLayoutItem* item, std::vector<QWidget*>& stops) {
  // A nested layout is walked in place. A widget with tab focus is added before the widgets of its
  // own layout, so a frame comes at its position followed by what it holds.
  if (QLayout* inner = item->layout()) {
    CollectTabStops(inner, stops);
  } else if (QWidget* widget = item->widget()) {
    if ((widget->focusPolicy() & Qt::TabFocus) != 0) stops.push_back(widget);
    if (widget->layout() != nullptr) CollectTabStops(widget->layout(), stops);
  }
}

void CollectTabStops(QLayout* layout, std::vector<QWidget*>& stops) {
  std::vector<std::tuple<int, int, QLayoutItem*>> items;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    // Non-grid items get row 0 and column i, so they keep their insertion order. Grid items use
    // their cell position: for the test grid, the heading at (0,0), then optJp, optWest, chkFlag
    // at (1,0), then txtText at (2,1).
    int row = 0, column = i, row_span = 0, column_span = 0;
    if (grid != nullptr) grid->getItemPosition(i, &row, &column, &row_span, &column_span);
    items.emplace_back(row, column, layout->itemAt(i));
  }
  // The sort is stable, so items at the same position keep their insertion order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  for (const auto& [row, column, item] : items) CollectItem(item, stops);
}

}  // namespace

void TabInLayoutOrder(QLayout* layout) {
  std::vector<QWidget*> stops;
  CollectTabStops(layout, stops);
  // Links each stop to the next. With fewer than two stops, no order is set.
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}  // namespace velmori
