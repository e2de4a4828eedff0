#ifndef VELMORI_PLATFORM_ODBC_H_
#define VELMORI_PLATFORM_ODBC_H_

// A small client for outside databases reached through ODBC: connect to a
// data source by its name, run one query, read a column of its first row.
//
// We add nothing to the connection but the name: driver, database and
// whatever the driver needs to log on belong to the data source as the
// installation defined it. Every failure is a velmori::Failure with the
// source "ODBC". A failure the driver reports carries the driver's native
// error number and its diagnostic texts with their SQLSTATEs; one without a
// native number (the driver manager's own, such as an unknown data source)
// carries err::kDbGeneric, the number of a failed ODBC call.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/db/db.h"

namespace velmori::odbc {

// Source of every failure raised here.
inline constexpr std::string_view kFailureSource = "ODBC";

// "DSN=<name>;". A name that could carry further connection attributes
// (one holding ';', '{', '}' or '=') or an empty one is refused with an
// invalid-procedure-call Failure instead of being passed on.
std::string ConnectionText(std::string_view data_source_name);

class Result;

// How long a data source may take. A source that stops answering must cost
// one tag's cell, not the hour: the log-on and each query are bounded. A
// query still running at its limit is cancelled and fails; a log-on still
// running at its limit is abandoned (left to end on its own) and fails
// with LogOnTimedOut.
struct TimeLimits {
  std::chrono::milliseconds login{std::chrono::seconds(30)};
  std::chrono::milliseconds query{std::chrono::seconds(30)};
};

// The failure of a source that did not answer within a limit: a query
// cancelled at its limit, or a log-on abandoned at its limit.
class TimedOut : public Failure {
 public:
  using Failure::Failure;
};

// The failure of a log-on abandoned at its limit, which leaves a thread
// waiting for the driver.
class LogOnTimedOut : public TimedOut {
 public:
  using TimedOut::TimedOut;
};

// Abandoned log-ons each hold a thread until their driver gives up, so only
// this many may be waiting in a process; while they all are, no further
// log-on is started and Connection fails at once.
inline constexpr int kMaxAbandonedLogOns = 4;

// The abandoned log-ons whose driver has not returned yet.
int AbandonedLogOns();

// One open connection; disconnected and released when destroyed. The
// driver is never allowed to prompt: the programs run unattended.
class Connection {
 public:
  explicit Connection(std::string_view data_source_name, TimeLimits limits = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The handles of one connection; only this file's log-on makes them.
  struct Handles;

 private:
  friend class Result;
  std::unique_ptr<Handles> handles_;
  TimeLimits limits_;
};

// The rows of one query, standing on the first of them. The query text is
// sent as it is: running whatever the tag master holds is the point. Closed
// and released when destroyed, which must happen before its connection's.
class Result {
 public:
  // Runs the query and fetches its first row. A statement that yields no
  // rows to read at all (no result set) is an invalid-procedure-call
  // Failure; one that has not given its first row within the connection's
  // query limit is cancelled and is a Failure that says so.
  Result(Connection& connection, std::string_view query);
  ~Result();
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  // True when the query gave no row.
  bool Eof() const { return eof_; }

  // A column of the first row by name, compared without regard to case:
  // Null, an integer, a double for the other numeric column types, and
  // text for everything else, as the driver renders it. An unknown name is
  // an item-not-found Failure, reading at Eof a no-current-record one.
  // Each column is read once: drivers need not hand a value out twice.
  db::Value Field(std::string_view name);

 private:
  static void Release(void* statement);
  // The SQLHSTMT, kept out of this header; released on every path, the
  // constructor's failures included.
  std::unique_ptr<void, void (*)(void*)> statement_{nullptr, &Release};
  bool eof_ = true;
};

}  // namespace velmori::odbc

#endif  // VELMORI_PLATFORM_ODBC_H_
