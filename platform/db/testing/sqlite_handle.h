#ifndef VELMORI_PLATFORM_DB_TESTING_SQLITE_HANDLE_H_
#define VELMORI_PLATFORM_DB_TESTING_SQLITE_HANDLE_H_

// For tests that look at a database file as the engine holds it (its
// catalog, its pages): SqliteHandleOf(db), null for a server's database.
// The programs never reach under the database layer.

#include "platform/db/db_access.h"

#endif  // VELMORI_PLATFORM_DB_TESTING_SQLITE_HANDLE_H_
