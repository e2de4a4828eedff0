#ifndef VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
#define VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_

// How the widget tests of 設定 reach the controls of the real forms: by
// their names, and with the mouse where a form listens to it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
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

// A press of the left mouse button on a cell of a table.
inline void ClickCell(QTableWidget* table, int row, int col) {
  const QRect rect = table->visualItemRect(table->item(row, col));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Hands the modal dialog named `name` to `act` once it stands on top. A
// modal dialog holds its opener until it closes, so this is set up before
// the click that opens it; `act` may in turn wait for a dialog over it.
// A dialog that does not come within 20 s is a test failure.
inline void WhenShown(const char* name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(qApp);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, wanted = std::string(name), act] {
    QWidget* top = QApplication::activeModalWidget();
    if (top != nullptr && top->isVisible() && top->objectName().toStdString() == wanted) {
      timer->stop();
      timer->deleteLater();
      act(top);
    } else if (std::chrono::steady_clock::now() > deadline) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the dialog " << wanted << " did not come";
    }
  });
  timer->start(10);
}

}  // namespace velmori::test

#endif  // VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
