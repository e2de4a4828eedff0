#ifndef VELMORI_CORE_DATABASES_SERVER_COPY_H_
#define VELMORI_CORE_DATABASES_SERVER_COPY_H_

// Rows moved between the two places an installation's databases may lie:
// SQLite files and the schemas of a database server. mkinstall brings
// files to a server; 設定 writes a server's schemas as files an engineer
// can take away and open anywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "core/databases/schema.h"
#include "platform/db/db.h"

namespace velmori {

// The tables of the SQLite file `file` whose rows go into `schema` (the
// schema's name on a server) and their columns, read from the file and
// checked by TablesToCopy: a file that holds a table or a column the
// layout does not know, or lacks one, is a Failure naming it.
std::vector<TableLayout> FileTablesToCopy(db::Database& file, const std::string& schema,
                                          const char* source);

// Every row of `table` (one of the layout's) in `from` added to the same
// table of `to` (the schema in use on a server), a few thousand rows read
// at a time in the order they were added: the layout's columns, each value
// as it is stored (Null, number, text, date-time). A value the column
// cannot hold on the server (ValueRefusal) is a Failure naming the table,
// the column and the row. `to` without the table fails with
// err::kDbTableNotFound, naming `source`. The number of rows copied.
int64_t CopyTableRows(db::Database& from, db::Database& to, const TableLayout& table,
                      const char* source);

// An auto-number never hands out a key twice, not even one whose row was
// deleted: the file remembers the highest it gave (its counter). The
// counter of each such table in the schema in use of `server` (or in
// another file) is moved there, unless it stands beyond it already. For rows copied from the file
// into `tables` (FileTablesToCopy): a counter of any other table, or one
// that is no integer, is a Failure naming it.
void CarryAutonumbersToServer(db::Database& file, db::Database& server,
                              const std::vector<TableLayout>& tables, const char* source);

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

#endif  // VELMORI_CORE_DATABASES_SERVER_COPY_H_
