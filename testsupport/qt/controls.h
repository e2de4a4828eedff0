#ifndef VELMORI_TESTSUPPORT_QT_CONTROLS_H_
#define VELMORI_TESTSUPPORT_QT_CONTROLS_H_

// How widget tests reach the controls of the real forms: by their names,
// and with the mouse where a form listens to it.

#include <QListWidget>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace velmori::test {

template <typename T>
T* Control(QWidget* form, const char* name) {
  return form->findChild<T*>(QString::fromUtf8(name));
}

// Whether every key of a dialog's table names a control of its form; a
// group of options (optInkan) by its first member.
template <typename Rows>
std::vector<std::string> ControlsMissing(QWidget* form, const Rows& rows) {
  std::vector<std::string> missing;
  for (const auto& row : rows) {
    const QString name = QString::fromUtf8(row.control);
    if (form->findChild<QWidget*>(name) == nullptr &&
        form->findChild<QWidget*>(name + "(0)") == nullptr) {
      missing.push_back(row.control);
    }
  }
  return missing;
}

// A click of the left mouse button on the button named `name`; a test
// failure when the form has none.
void Click(QWidget* form, const char* name);

// A press of the left mouse button on entry `row` of a list.
void ClickEntry(QListWidget* list, int row);

// A click on an option or check box where its indicator is: a layout may
// make the control wider than its indicator and caption, and a click in
// the empty part of it is no click on the control.
void ClickOption(QWidget* option);

// A press of the left mouse button on a cell of a table.
void ClickCell(QTableWidget* table, int row, int col);

// Types text of any script, one character a key press, as a keyboard
// with an input method delivers it (QTest's key clicks know ASCII only).
void TypeText(QWidget* widget, const QString& text);

// Hands the modal dialog named `name` to `act` once it stands on top. A
// modal dialog holds its opener until it closes, so this is set up before
// the click that opens it; `act` may in turn wait for a dialog over it.
// A dialog that does not come within the wait limit is a test failure.
void WhenShown(const char* name, std::function<void(QWidget*)> act);

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_QT_CONTROLS_H_
