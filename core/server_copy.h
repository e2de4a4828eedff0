#ifndef VELMORI_CORE_SERVER_COPY_H_
#define VELMORI_CORE_SERVER_COPY_H_

// Rows moved between the two places an installation's databases may lie:
// SQLite files and the schemas of a database server. mkinstall brings
// files to a server; 設定 writes a server's schemas as files an engineer
// can take away and open anywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/db.h"

namespace velmori {

// Every row of `table` in `from` added to the same table of `to` (the
// schema in use on a server), a few thousand rows read at a time in the
// order they were added, each value as it is stored (Null, number, text,
// date-time). `to` without the table fails with err::kDbTableNotFound,
// naming `source`. The number of rows copied.
int64_t CopyTableRows(db::Database& from, db::Database& to, const std::string& table,
                      const char* source);

// An auto-number never hands out a key twice, not even one whose row was
// deleted: the file remembers the highest it gave (sqlite_sequence). The
// counter of each such table in the schema in use of `server` is moved
// there, unless it stands beyond it already. For rows copied from the file.
void CarryAutonumbersToServer(db::Database& file, db::Database& server);

// One schema of a server's database and the file it is written to.
struct SchemaFile {
  std::string schema;  // kMasterSchema or kDataSchema
  std::string file;
};

// Writes each schema of the server's database `uri` as a SQLite file of
// the layout the installation's own files have (the one mkinstall makes),
// with every row of its tables and its stored queries, and the auto-number
// counters where the server's stand: all as one moment saw the server
// (every row committed before it, none after), while other programs go on
// writing. Every file is first made whole beside its place; only then
// does each take its place, as a database copy replaces one
// (db::CopyDatabase). A failure while they are made leaves every file as
// it was. Failures are velmori::Failure.
void CopyServerToFiles(const std::string& uri, const std::vector<SchemaFile>& copies);

}  // namespace velmori

#endif  // VELMORI_CORE_SERVER_COPY_H_
