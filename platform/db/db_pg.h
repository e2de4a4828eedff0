#ifndef VELMORI_PLATFORM_DB_PG_H_
#define VELMORI_PLATFORM_DB_PG_H_

// Inside the database layer: the engine of a schema of a PostgreSQL
// server, over libpq.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/db_connection.h"

namespace velmori::db {

// How long a connection may take to be made unless the URI says otherwise
// (connect_timeout). The program holds that limit itself.
inline constexpr std::chrono::seconds kConnectTimeout{10};
// How long one statement may run before the server cancels it: far beyond
// any the programs run (no statement of a 20,000-tag hourly run takes even
// 0.2 s on a durable server), so that only a server that stopped answering
// ends one. A
// URI's own options may set another (options=-c statement_timeout=...).
// The program waits for any answer that long and kAnswerMargin more, then
// gives the connection up: a server process that stopped answering keeps
// neither this nor any other limit of its own. Short enough that a dead
// link costs a run its slot, not its hour: with the margin, a wait ends
// within 5 minutes.
inline constexpr std::chrono::seconds kStatementTimeout{4 * 60 + 40};

// How long the server lets a session sit in a transaction without a
// statement before it ends the session, and the locks with it: a client
// whose program stopped (hung, stopped, swapped out) while its link stays
// up holds another program's lock wait no longer than this (unless the
// URI's options set idle_in_transaction_session_timeout). A session of a
// run that waits on another connection meanwhile is not idle: the waiting
// connection keeps it from this limit.
inline constexpr std::chrono::seconds kIdleInTransaction{30};
static_assert(kIdleInTransaction < kBusyTimeout);

// TCP keepalives at both ends of a connection: a link silent for
// kKeepalivesIdle is probed every kKeepalivesInterval, and given up
// after kKeepalivesCount probes unanswered, or once data sent or a probe
// stays unacknowledged for kTcpUserTimeout. libpq's keepalives_idle,
// keepalives_interval, keepalives_count and tcp_user_timeout in the URI
// set other values for both ends; keepalives=0 leaves the server's end to
// the server.
inline constexpr std::chrono::seconds kKeepalivesIdle{10};
inline constexpr std::chrono::seconds kKeepalivesInterval{5};
inline constexpr int kKeepalivesCount = 3;
inline constexpr std::chrono::seconds kTcpUserTimeout{20};
// So the server ends the session of a client whose link went dead (a cable
// pulled, a PC switched off) within kDeadLink, wherever the link stopped:
// in the middle of a request, where the session is not idle and no limit
// of the server's own applies, as well as between them. Well within the
// lock wait, so that a program that waits on the dead client's rows gets
// them.
inline constexpr std::chrono::seconds kDeadLink =
    kKeepalivesIdle + kKeepalivesCount * kKeepalivesInterval;
static_assert(kTcpUserTimeout <= kDeadLink);
static_assert(2 * kDeadLink <= kBusyTimeout);

// The wait of server connections opened from now on for a session idle in
// a transaction: kIdleInTransaction, or a shorter one a test sets (zero
// sets kIdleInTransaction again).
void SetIdleInTransactionForTest(std::chrono::milliseconds wait);

// A connection to the database `uri` names (libpq's URI or key=value
// form), seeing `schema` (none when it is ""). Fails with
// err::kDbCannotOpen when the server cannot be reached, refuses or does not
// answer in time, or the schema is missing.
//
// No wait on the server outlasts its limit or a stop asked meanwhile
// (CatchStopSignals; the server then has a moment to answer): the
// connection is given up, the server asked to cancel what it runs, and the
// statement fails naming the server, with err::kUserInterrupt for a stop.
// Every later use of the connection fails telling why it went.
std::shared_ptr<Connection> ConnectPostgres(const std::string& uri, const std::string& schema,
                                            const char* source);

// Exchanges with a server so far in this process: every statement, prepare,
// description and pipeline sent and answered counts one; the making of a
// connection does not. What the benchmarks and tests weigh the layer by.
int64_t ServerRoundTrips();

// Statements a server ran for this process so far, as its statement log
// (log_statement = all) lists them: a statement of a pipeline counts one,
// a prepare or a description none. A set of rows written with one
// statement counts one.
int64_t ServerStatements();

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PG_H_
