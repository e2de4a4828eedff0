#include "platform/db/pg_password_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace velmori::db {
namespace {

// The password file libpq used: the connection's passfile option, which
// libpq fills from PGPASSFILE or the home folder when the URI names none.
std::string PasswordFileOf(PGconn* pg) {
  PQconninfoOption* options = PQconninfo(pg);
  if (options == nullptr) return "";
  std::string path;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::strcmp(o->keyword, "passfile") == 0 && o->val != nullptr) path = o->val;
  }
  PQconninfoFree(options);
  return path;
}

}  // namespace

std::string UnreadPasswordFileHint(PGconn* pg) {
  if (pg == nullptr || !PQconnectionNeedsPassword(pg)) return "";
  const std::string path = PasswordFileOf(pg);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "; the password file " + path + " was not read: its group or others may use it (mode " +
         mode + "), and libpq reads only an owner-only one (chmod 0600 " + path + ")";
}

}  // namespace velmori::db
