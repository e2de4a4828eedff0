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

// The schema in use of `server`, named `schema` (kMasterSchema or
// kDataSchema), into the new file `path` of the layout the installation's
// own files have (the one mkinstall makes): every row of its tables, its
// stored queries, and the auto-number counters where the server's stand.
// db::Place::CopyTo writes a server's schemas with it, as one moment saw
// them.
void WriteSchemaFile(db::Database& server, const std::string& schema, const std::string& path);

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_SERVER_COPY_H_
