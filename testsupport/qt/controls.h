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

// The keys of a dialog's table that its form shows in no control of its
// own, as "[Section] Key"; `controls` is the form's map of keys to
// controls.
template <typename Controls, typename Rows>
std::vector<std::string> ControlsMissing(const QWidget* form, const Controls& controls,
                                         const Rows& rows) {
  std::vector<std::string> missing;
  for (const auto& row : rows) {
    bool shown = false;
    for (const auto& entry : controls) {
      shown = shown || (entry.key == row.config && entry.control != nullptr &&
                        form->isAncestorOf(entry.control));
    }
    if (!shown) {
      missing.push_back("[" + std::string(row.Section()) + "] " + std::string(row.Key()));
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
