#ifndef VELMORI_PLATFORM_DB_PG_H_
#define VELMORI_PLATFORM_DB_PG_H_

// Inside the database layer: the engine of a schema of a PostgreSQL
// server, over libpq.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/db_connection.h"

namespace velmori::db {

// How long a connection may take to be made unless the URI says otherwise.
inline constexpr int kConnectTimeoutS = 10;
// How long one statement may run before the server cancels it: far beyond
// any the programs run, so that only a server that stopped answering ends
// one.
inline constexpr int kStatementTimeoutS = 30 * 60;

// A connection to the database `uri` names (libpq's URI or key=value
// form), seeing `schema` (none when it is ""). Fails with
// err::kDbCannotOpen when the server cannot be reached or refuses, or the
// schema is missing.
std::shared_ptr<Connection> ConnectPostgres(const std::string& uri, const std::string& schema,
                                            const char* source);

// Exchanges with a server so far in this process: every statement, prepare,
// description and pipeline sent and answered counts one; the making of a
// connection does not. What the benchmarks and tests weigh the layer by.
int64_t ServerRoundTrips();

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PG_H_
