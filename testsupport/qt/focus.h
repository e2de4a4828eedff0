#ifndef VELMORI_TESTSUPPORT_QT_FOCUS_H_
#define VELMORI_TESTSUPPORT_QT_FOCUS_H_

// For widget tests: where Tab and Shift+Tab take the keyboard focus in a
// window, as an engineer who works without the mouse moves through it.

#include <QWidget>
#include <string>
#include <vector>

namespace velmori::test {

// Shows `window` as the active one, so that it holds the keyboard focus.
bool ShowActive(QWidget* window);

// The names of the controls the focus visits, from `first` round the
// window until it comes back to `first`. A control that keeps the key to
// itself ends the walk: its name is followed by "(keeps Tab)".
std::vector<std::string> TabWalk(QWidget* first, bool forward = true);

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_QT_FOCUS_H_
