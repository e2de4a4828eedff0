#ifndef VELMORI_CORE_DATABASES_SERVER_COPY_CHECK_H_
#define VELMORI_CORE_DATABASES_SERVER_COPY_CHECK_H_

// What a copy from a SQLite file onto a server takes of the file, decided
// from the names and values the file holds, before they go anywhere. The
// file may come from anyone (an old installation, a drive handed in): no
// name of it is ever put into a statement. Only the layout's own tables and
// columns are copied, under the layout's own names; a file that holds
// anything else, or lacks one of them, is refused whole. Works without a
// database, so it can be tried on any names.

#include <string>
#include <vector>

#include "core/databases/schema.h"
#include "platform/db/db_value.h"

namespace velmori {

// A name as the server keeps it: ASCII letters in lower case. Two names the
// engines take for one (they match names without regard to ASCII case) are
// equal in it.
std::string ServerName(std::string name);

// A table as a file lists it: its name and the names of its columns.
struct FileTable {
  std::string name;
  std::vector<std::string> columns;
};

// The tables of a file (`file`, the tables of the file at `path`) whose rows
// go into `schema` of a server: for each table of the file, in the file's
// order, the layout's table of that name (SchemaTables), with every column
// of the layout. The tables the engine and the database layer keep for
// themselves (db::IsLayerTable) are left out, and so is an interval table that a data
// database lacks: the table converter adds them to an older one. A table or
// a column the layout does not know, one listed twice, and a table or a
// column of the layout the file lacks is a Failure that names it and `path`.
std::vector<TableLayout> TablesToCopy(const std::string& schema, const std::vector<FileTable>& file,
                                      const std::string& path, const char* source);

// The table of `tables` whose auto-number counter a file keeps under `name`
// (db::FileAutonumberCounters); a name that is no such table is a Failure
// that names it and `path`.
const TableLayout& CounterTable(const std::vector<TableLayout>& tables, const std::string& name,
                                const std::string& path, const char* source);

// Why `value` cannot be stored as it is in a column of the layout's `type`
// ("TEXT", "INTEGER", "REAL" or "DATETIME"), or "" when it can. Null goes
// anywhere; a text into TEXT, unless it holds a NUL byte, which a server's
// text cannot; an integer into INTEGER; an integer or a real number into
// REAL; a date-time into DATETIME. A file the programs wrote holds nothing
// else: its engine keeps a text that reads as a number as that number in a
// number column, and the layer reads a date-time column's texts that read
// as date-times as date-times.
std::string ValueRefusal(const db::Value& value, const std::string& type);

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_SERVER_COPY_CHECK_H_
