/*
 * Drives widgets as a user would: mouse clicks on named buttons, list entries, table cells and
 * option indicators, key events one character at a time, and a polling timer that hands a modal
 * dialog to a callback once it is on top.
 */
#include "testsupport/qt/controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "testsupport/wait.h"

namespace velmori::test {

void Click(QWidget* form, const char* name) {
  auto* button = Control<QAbstractButton>(form, name);
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

void ClickEntry(QListWidget* list, int row) {
  const QRect rect = list->visualItemRect(list->item(row));
  // The click goes to the viewport, which takes an item view's mouse events, at the centre of the
  // item's visual rectangle.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void ClickOption(QWidget* option) {
  // Six pixels in from the left edge at half height, to land on the indicator rather than an empty
  // stretch of a wide control.
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

void ClickCell(QTableWidget* table, int row, int col) {
  const QRect rect = table->visualItemRect(table->item(row, col));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

void WhenShown(const char* name, std::function<void(QWidget*)> act) {
  // Looked for from the event loop the dialog runs, not by a wait here:
  // the test's own thread is held inside the click that opens it.
  auto* timer = new QTimer(qApp);
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  // The lambda keeps its own copies of the name, deadline and act, since this function returns
  // long before the dialog appears.
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, wanted = std::string(name), act] {
    QWidget* top = QApplication::activeModalWidget();
    if (top != nullptr && top->isVisible() && top->objectName().toStdString() == wanted) {
      timer->stop();
      // deleteLater, not delete, because the timer is still inside its own timeout slot here.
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
