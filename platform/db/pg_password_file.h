#ifndef VELMORI_PLATFORM_DB_PG_PASSWORD_FILE_H_
#define VELMORI_PLATFORM_DB_PG_PASSWORD_FILE_H_

// Inside the database layer: why a server connection had no password.
// libpq ignores a password file that its group or others may read, and
// says so only on standard error, which no batch run shows: the failure
// would read "no password supplied" alone.

#include <libpq-fe.h>

#include <string>

namespace velmori::db {

// For a connection that failed for want of a password while the password
// file libpq looked for (PGPASSFILE, the URI's passfile, or ~/.pgpass)
// exists with access for its group or others: a text to append to the
// failure that names the file, its mode and the remedy. "" otherwise.
std::string UnreadPasswordFileHint(PGconn* pg);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_PG_PASSWORD_FILE_H_
