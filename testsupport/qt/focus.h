#ifndef VELMORI_PLATFORM_QT_TEST_FOCUS_H_
#define VELMORI_PLATFORM_QT_TEST_FOCUS_H_

// For widget tests: where Tab and Shift+Tab take the keyboard focus in a
// window, as an engineer who works without the mouse moves through it.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

namespace velmori::test {

// Shows `window` as the active one, so that it holds the keyboard focus.
inline bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

// The names of the controls the focus visits, from `first` round the
// window until it comes back to `first`. A control that keeps the key to
// itself ends the walk: its name is followed by "(keeps Tab)".
inline std::vector<std::string> TabWalk(QWidget* first, bool forward = true) {
  std::vector<std::string> names;
  first->setFocus(Qt::OtherFocusReason);
  QWidget* at = QApplication::focusWidget();
  if (at == nullptr) return {"(no focus)"};
  for (int step = 0; step < 200; ++step) {
    names.push_back(at->objectName().toStdString());
    QTest::keyClick(at, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget* next = QApplication::focusWidget();
    if (next == at) {
      names.push_back("(keeps Tab)");
      break;
    }
    if (next == first || next == nullptr) break;
    at = next;
  }
  return names;
}

}  // namespace velmori::test

#endif  // VELMORI_PLATFORM_QT_TEST_FOCUS_H_
