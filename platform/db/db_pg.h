#ifndef VELMORI_PLATFORM_DB_PG_H_
#define VELMORI_PLATFORM_DB_PG_H_

// Inside the database layer: the engine of a schema of a PostgreSQL
// server, over libpq.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/db_connection.h"

namespace velmori::db {

// How long a connection may take to be made unless the URI says otherwise
// (connect_timeout). The program holds that limit itself.
inline constexpr int kConnectTimeoutS = 10;
// How long one statement may run before the server cancels it: far beyond
// any the programs run, so that only a server that stopped answering ends
// one. A URI's own options may set another (options=-c
// statement_timeout=...). The program waits for any answer that long and
// kAnswerMarginS more, then gives the connection up: a server process that
// stopped answering keeps neither this nor any other limit of its own.
inline constexpr int kStatementTimeoutS = 30 * 60;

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

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PG_H_
