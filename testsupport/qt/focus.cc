/*
 * Shows a window as the active one and walks the keyboard focus with Tab or Shift+Tab, recording
 * the name of each control it reaches.
 */
#include "testsupport/qt/focus.h"

#include <QApplication>
#include <QTest>

#include "testsupport/qt/events.h"

namespace velmori::test {

bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window, kWindowWaitMs);
}

std::vector<std::string> TabWalk(QWidget* first, bool forward) {
  std::vector<std::string> names;
  first->setFocus(Qt::OtherFocusReason);
  QWidget* at = QApplication::focusWidget();
  if (at == nullptr) return {"(no focus)"};
  // The 200 steps bound the walk if the focus cycles without ever returning to first.
  for (int step = 0; step < 200; ++step) {
    names.push_back(at->objectName().toStdString());
    QTest::keyClick(at, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget* next = QApplication::focusWidget();
    if (next == at) {
      names.push_back("(keeps Tab)");
      break;
    }
    // Coming back to first closes the round; losing the focus altogether ends it too.
    if (next == first || next == nullptr) break;
    at = next;
  }
  return names;
}

}  // namespace velmori::test
