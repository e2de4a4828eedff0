#ifndef VELMORI_PLATFORM_DB_SQLITE_H_
#define VELMORI_PLATFORM_DB_SQLITE_H_

// Inside the database layer: the engine of a SQLite file.

#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/db/db_connection.h"

namespace velmori::db {

// A connection to an existing file, set to wait for other programs.
// `name` is the path, or the file's URI when `flags` hold SQLITE_OPEN_URI.
std::shared_ptr<Connection> ConnectSqlite(const std::string& path, const std::string& name,
                                          int flags, const char* source);

// The failure for an engine result code on the file `path` (`db` the
// handle it came from, or null), naming the statement as the caller wrote
// it.
Failure SqliteFailure(const std::string& path, sqlite3* db, int rc, const std::string& message,
                      const char* source, const std::string& statement);

// The type a column was declared with, as the layer treats it.
Affinity AffinityOf(const char* declared_type);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_SQLITE_H_
