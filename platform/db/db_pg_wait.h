#ifndef VELMORI_PLATFORM_DB_DB_PG_WAIT_H_
#define VELMORI_PLATFORM_DB_DB_PG_WAIT_H_

// Inside the database layer: every wait for a PostgreSQL server's answer,
// bounded by the program itself. A server process that stopped answering
// (stopped, swapped out, a dead disk under it) keeps its connection up, so
// keepalives never fire, and its own time-outs are kept by the very
// process that stopped: only a deadline the program holds ends such a
// wait. A stop asked meanwhile (CatchStopSignals) ends it too.

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <utility>

namespace velmori::db {

// How long past the server's own statement time-out an answer is waited
// for: what a busy server and the network may add before it reports its
// own time-out.
inline constexpr std::chrono::seconds kAnswerMargin{10};
// How long a server still has to answer once a stop was asked: one that
// answers finishes the exchange, so a commit it is making is not left in
// doubt for nothing.
inline constexpr std::chrono::seconds kStopGrace{1};

// One wait for an answer of the server.
class ServerWait {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ServerWait(std::chrono::milliseconds limit);

  // Calls `meanwhile` with the wait's deadline about every `every` for as
  // long as the wait goes on (the program's other connections have things
  // to do while this one waits); what it does counts towards the wait.
  using Meanwhile = std::function<void(Clock::time_point deadline)>;
  void WhileWaiting(Meanwhile meanwhile, std::chrono::milliseconds every) {
    meanwhile_ = std::move(meanwhile);
    every_ = every;
  }

  // Waits until the connection's socket is ready for `events` (POLLIN,
  // POLLOUT). False when the server did not answer in time: the deadline
  // passed, or the grace after a stop.
  bool Ready(int socket, short events);

  // The signal that asked to stop during the wait, or 0.
  int stop_signal() const { return stop_signal_; }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point deadline_;
  int stop_signal_ = 0;
  Meanwhile meanwhile_;
  std::chrono::milliseconds every_{};
};

// Sends what was queued on the connection, reading meanwhile what the
// server sends back (it may not read before it has written). False when
// the server did not answer in time; a connection that failed returns
// true, and its next result tells.
bool FlushWithin(PGconn* pg, ServerWait& wait);

// The next result of what was sent, null when there is none (the
// connection's own failure included, which PQgetResult reports then).
// False when the server did not answer in time.
bool NextResultWithin(PGconn* pg, ServerWait& wait, PGresult** result);

// How long the request to cancel is waited for before a connection is
// dropped: long enough for a server whose postmaster still answers.
inline constexpr std::chrono::milliseconds kCancelWait{1000};

// Gives up a connection whose server did not answer: asks the server to
// cancel what it runs (so a server that comes back does not go on with it
// and keep its locks), waits for that at most `cancel_wait`, then drops
// the connection, which ends its transaction there.
void AbandonConnection(PGconn* pg, std::chrono::milliseconds cancel_wait = kCancelWait);

// The waits of a failure being unwound. Once a connection of the process
// was given up, what the connections made before then send only to tidy
// up (undo, let go) soon after gets the stop's grace from then, all of
// them together: they most likely wait on the same server, and one wait
// each would add up past the bound the run promises. A connection made
// later waits as ever.
//
// GiveUpCount() when the connection was made.
uint64_t GiveUpCount();
// How long a tidying exchange of a connection made at `made_at` (a
// GiveUpCount) waits; `normal` when no unwinding concerns it.
std::chrono::milliseconds TidyingWait(std::chrono::milliseconds normal, uint64_t made_at);
// Tells TidyingWait that a connection was given up now.
void NoteGivenUp();

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_DB_PG_WAIT_H_
