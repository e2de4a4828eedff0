#include "platform/db/db_pg_wait.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/files/poll_wait.h"
#include "platform/process/stop_signal.h"

namespace velmori::db {
namespace {

// How long after a give-up the tidying of the other connections counts as
// part of the same failure: far longer than unwinding a run takes, short
// enough that a program that goes on (a window) soon waits as ever again.
constexpr std::chrono::seconds kUnwindingWindow{10};

std::atomic<uint64_t> give_ups{0};
// When the last unwinding began, in steady-clock milliseconds.
std::atomic<int64_t> unwinding_since{INT64_MIN / 2};

std::chrono::milliseconds Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      ServerWait::Clock::now().time_since_epoch());
}

}  // namespace

uint64_t GiveUpCount() { return give_ups.load(std::memory_order_relaxed); }

std::chrono::milliseconds TidyingWait(std::chrono::milliseconds normal, uint64_t made_at) {
  if (made_at == GiveUpCount()) return normal;
  const std::chrono::milliseconds now = Now();
  const std::chrono::milliseconds since{unwinding_since.load(std::memory_order_relaxed)};
  if (now - since >= kUnwindingWindow) return normal;
  return std::clamp<std::chrono::milliseconds>(since + kStopGrace - now,
                                               std::chrono::milliseconds::zero(), normal);
}

void NoteGivenUp() {
  const int64_t now = Now().count();
  int64_t since = unwinding_since.load(std::memory_order_relaxed);
  // A give-up inside an unwinding belongs to it and moves nothing.
  while (std::chrono::milliseconds(now - since) >= kUnwindingWindow &&
         !unwinding_since.compare_exchange_weak(since, now, std::memory_order_relaxed)) {
  }
  give_ups.fetch_add(1, std::memory_order_relaxed);
}

ServerWait::ServerWait(std::chrono::milliseconds limit)
    : limit_(limit), deadline_(Clock::now() + limit) {}

bool ServerWait::Ready(int socket, short events) {
  if (socket < 0) return true;  // a failed connection: libpq tells
  for (;;) {
    const Clock::time_point until =
        meanwhile_ ? std::min(deadline_, Clock::now() + every_) : deadline_;
    switch (WaitReadyUnlessStopped(socket, events, until)) {
      case WaitEnd::kReady: return true;
      case WaitEnd::kDeadline:
        if (until == deadline_) return false;
        meanwhile_(deadline_);
        break;
      case WaitEnd::kStopped:
        if (stop_signal_ != 0) {
          // The grace has begun: only the socket counts now (the stop's
          // pipe stays readable).
          return WaitReady(socket, events, deadline_);
        }
        stop_signal_ = StopSignal();
        deadline_ = std::min(deadline_, Clock::now() + kStopGrace);
        break;
    }
  }
}

bool FlushWithin(PGconn* pg, ServerWait& wait) {
  for (;;) {
    const int flushed = PQflush(pg);
    if (flushed <= 0) return true;
    if (!wait.Ready(PQsocket(pg), POLLIN | POLLOUT)) return false;
    if (PQconsumeInput(pg) == 0) return true;
  }
}

bool NextResultWithin(PGconn* pg, ServerWait& wait, PGresult** result) {
  *result = nullptr;
  while (PQisBusy(pg) == 1) {
    if (!wait.Ready(PQsocket(pg), POLLIN)) return false;
    // A connection that failed: PQgetResult reports it without waiting.
    if (PQconsumeInput(pg) == 0) break;
  }
  *result = PQgetResult(pg);
  return true;
}

void AbandonConnection(PGconn* pg, std::chrono::milliseconds cancel_wait) {
  if (pg == nullptr) return;
  if (PGcancel* cancel = PQgetCancel(pg)) {
    // PQcancel waits for the server without a limit of its own: it runs on
    // a thread of its own, waited for a moment only. A server that does not
    // answer that either keeps just that thread.
    auto sent = std::make_shared<std::promise<void>>();
    std::future<void> done = sent->get_future();
    try {
      std::thread([cancel, sent] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
        sent->set_value();
      }).detach();
      done.wait_for(cancel_wait);
    } catch (const std::system_error&) {
      PQfreeCancel(cancel);  // no thread: the drop alone ends the session
    }
  }
  // Nothing may wait while the connection says goodbye.
  PQsetnonblocking(pg, 1);
  PQfinish(pg);
}

}  // namespace velmori::db
