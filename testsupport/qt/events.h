#ifndef VELMORI_TESTSUPPORT_QT_EVENTS_H_
#define VELMORI_TESTSUPPORT_QT_EVENTS_H_

// Waiting in widget tests: the application's events go on being handled
// meanwhile, so timers fire and windows come and go as they would.

#include <QCoreApplication>
#include <chrono>

#include "testsupport/wait.h"

namespace velmori::test {

// The limit of Qt's own waits for a window (QTest::qWaitForWindow…), in
// its milliseconds: Qt's default of 5 s is one a busy machine can use up,
// while the tests' limit only tells a window that never came.
inline constexpr int kWindowWaitMs = std::chrono::milliseconds(kWaitLimit).count();

// WaitUntil, handling the pending events before each ask.
template <typename Done>
bool WaitHandlingEvents(Done&& done, std::chrono::steady_clock::duration limit = kWaitLimit) {
  return WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
      },
      limit, std::chrono::milliseconds(1));
}

// Handles the events for `how_long`, as a running program would meanwhile.
inline void HandleEventsFor(std::chrono::steady_clock::duration how_long) {
  WaitHandlingEvents([] { return false; }, how_long);
}

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_QT_EVENTS_H_
