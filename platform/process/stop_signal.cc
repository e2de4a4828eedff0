#include "platform/process/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/files/poll_wait.h"
#include "platform/process/spawn.h"

namespace velmori {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may run on any thread (the office link has threads of its
// own): a lock-free atomic is safe there and seen by every thread.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
bool installed = false;
// The handler writes a byte here, so a pause in any thread wakes at once
// and, since the byte is never read, every later pause returns at once.
// Both ends are set before the handlers are installed and never change.
int wake_read = -1;
int wake_write = -1;

extern "C" void OnStopSignal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  if (stop_signal.compare_exchange_strong(none, signal)) {
    // The next one of the three ends the program.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int s : kStopSignals) {
      struct sigaction current {};
      if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == OnStopSignal) {
        sigaction(s, &default_action, nullptr);
      }
    }
  }
  if (wake_write >= 0) {
    const char byte = 0;
    // A full pipe already wakes every pause, so a refused write is no loss.
    [[maybe_unused]] const ssize_t written = write(wake_write, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void CatchStopSignals() {
  if (installed) return;
  installed = true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read = ends[0];
    wake_write = ends[1];
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  // System calls the signal interrupts are resumed: the run stops at its
  // own points, not wherever a call happens to fail with EINTR.
  action.sa_flags = SA_RESTART;
  for (int s : kStopSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  // A program of ours may be started with the stops held until now
  // (StopsAtStart::kHeldUntilCaught): one that came meanwhile is handled
  // as this returns.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : kStopSignals) sigaddset(&stops, s);
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

int StopSignal() { return stop_signal.load(); }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

void SleepUnlessStopped(std::chrono::milliseconds pause) {
  if (pause <= std::chrono::milliseconds(0) || stop_signal.load() != 0) return;
  // Without the handlers, or without their pipe (a process out of
  // descriptors), a plain sleep: at most one pause late.
  if (wake_read < 0) {
    SleepFor(pause);
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + pause;
  while (stop_signal.load() == 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{wake_read, POLLIN, 0};
    // Woken, timed out, or a poll that cannot wait: the pause is over.
    // Only a signal's interruption goes round again.
    if (poll(&wake, 1, static_cast<int>(left)) >= 0 || errno != EINTR) return;
  }
}

WaitEnd WaitReadyUnlessStopped(int fd, short events,
                               std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (stop_signal.load() != 0) return WaitEnd::kStopped;
    const long long left = MillisecondsLeft(deadline);
    if (left == 0) return WaitEnd::kDeadline;
    pollfd p[2] = {{fd, events, 0}, {wake_read, POLLIN, 0}};
    // Without the handlers' pipe only the descriptor is polled; the stop is
    // then seen when a signal interrupts the poll.
    const int rc =
        poll(p, wake_read >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (rc < 0 && errno != EINTR) return WaitEnd::kDeadline;
    if (rc > 0 && p[0].revents != 0) return WaitEnd::kReady;
  }
}

}  // namespace velmori
