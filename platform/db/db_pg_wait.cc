#include "platform/db/db_pg_wait.h"

#include <poll.h>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/poll_wait.h"
#include "platform/stop_signal.h"

namespace velmori::db {
namespace {

// How long the request to cancel is waited for before the connection is
// dropped: long enough for a server whose postmaster still answers.
constexpr std::chrono::milliseconds kCancelWait{1000};

}  // namespace

ServerWait::ServerWait(std::chrono::milliseconds limit)
    : limit_(limit), deadline_(Clock::now() + limit) {}

bool ServerWait::Ready(int socket, short events) {
  if (socket < 0) return true;  // a failed connection: libpq tells
  for (;;) {
    switch (WaitReadyUnlessStopped(socket, events, deadline_)) {
      case WaitEnd::kReady: return true;
      case WaitEnd::kDeadline: return false;
      case WaitEnd::kStopped:
        if (stop_signal_ != 0) {
          // The grace has begun: only the socket counts now (the stop's
          // pipe stays readable).
          return WaitReady(socket, events, deadline_);
        }
        stop_signal_ = StopSignal();
        deadline_ = std::min(deadline_, Clock::now() + std::chrono::milliseconds(kStopGraceMs));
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

bool ConnectWithin(PGconn* pg, ServerWait& wait) {
  // libpq's own connect_timeout does not hold here: this wait does.
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  for (;;) {
    switch (status) {
      case PGRES_POLLING_OK:
      case PGRES_POLLING_FAILED: return true;
      case PGRES_POLLING_READING:
        if (!wait.Ready(PQsocket(pg), POLLIN)) return false;
        break;
      default:
        if (!wait.Ready(PQsocket(pg), POLLOUT)) return false;
        break;
    }
    status = PQconnectPoll(pg);
  }
}

void AbandonConnection(PGconn* pg) {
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
      done.wait_for(kCancelWait);
    } catch (const std::system_error&) {
      PQfreeCancel(cancel);  // no thread: the drop alone ends the session
    }
  }
  // Nothing may wait while the connection says goodbye.
  PQsetnonblocking(pg, 1);
  PQfinish(pg);
}

}  // namespace velmori::db
