#ifndef VELMORI_TESTSUPPORT_WAIT_H_
#define VELMORI_TESTSUPPORT_WAIT_H_

// Waiting in tests for what another process or thread does, without a
// fixed pause. The limit is generous on purpose: running out of it means
// that what was awaited never came, never that it came slowly, so a busy
// machine only makes a passing test take longer.

#include <chrono>
#include <thread>

namespace velmori::test {

inline constexpr std::chrono::seconds kWaitLimit{60};

// Asks `done` until it holds, pausing `every` between two asks, or until
// `limit` has passed; whether it held. `done` is asked once more at the
// limit, so a wait whose pauses overran still sees the last state.
template <typename Done>
bool WaitUntil(Done&& done, std::chrono::steady_clock::duration limit = kWaitLimit,
               std::chrono::steady_clock::duration every = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_WAIT_H_
