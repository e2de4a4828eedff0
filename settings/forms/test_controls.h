#ifndef VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
#define VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_

// How the widget tests of 設定 reach the controls of the real forms: by
// their names, and with the mouse where a form listens to it.

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <QWidget>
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

// A press of the left mouse button on entry `row` of a list.
inline void ClickEntry(QListWidget* list, int row) {
  const QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A click on an option or check box where its indicator is: a layout may
// make the control wider than its indicator and caption, and a click in
// the empty part of it is no click on the control.
inline void ClickOption(QWidget* option) {
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// Types text of any script, one character a key press, as a keyboard
// with an input method delivers it (QTest's key clicks know ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace velmori::test

#endif  // VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
