#ifndef VELMORI_PLATFORM_DB_ACCESS_H_
#define VELMORI_PLATFORM_DB_ACCESS_H_

// Inside the database layer: what lies under a Database, for the layer's
// own files beside db.cc (and tests that look at a file as the engine
// holds it). Not for callers of db.h.

#include "platform/db/db.h"
#include "platform/db/db_connection.h"

struct sqlite3;

namespace velmori::db {

struct DatabaseAccess {
  static Connection& Of(Database& db) { return *db.conn_; }
};

// The SQLite handle under a database file; null for a server's database,
// and for one that is closed.
inline sqlite3* SqliteHandleOf(Database& db) {
  Connection& conn = DatabaseAccess::Of(db);
  FileEngine* file = conn.IsOpen() ? conn.engine->AsFile() : nullptr;
  return file != nullptr ? file->SqliteHandle() : nullptr;
}

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_ACCESS_H_
