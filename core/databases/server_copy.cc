/*
 * Moves an installation's rows between a server's schemas and SQLite files. WriteSchemaFile builds
 * a file in one transaction: first the layout, then each table's rows through CopyTableRows, then
 * the stored queries, and last the auto-number counters raised to the server's. The other way,
 * FileTablesToCopy gathers the file's table and column names for TablesToCopy to check.
 * CopyTableRows then pages the rows across, and CarryAutonumbersToServer moves each counter with a
 * row added and deleted again.
 */
#include "core/databases/server_copy.h"

#include <algorithm>
#include <memory>

#include "core/databases/schema.h"
#include "core/databases/server_copy_check.h"
#include "platform/base/error.h"
#include "platform/db/db_catalog.h"
#include "platform/db/sql_translate.h"

namespace velmori {
namespace {

// Named as the source of every Failure raised while a schema file is written.
constexpr char kSource[] = "DAO.DBEngine";

void CreateLayout(db::Database& file, const std::string& schema) {
  if (schema == kMasterSchema) {
    CreateMasterSchema(file);
  } else if (schema == kDataSchema) {
    CreateDataSchema(file);
    CreateIntervalTables(file);
  } else {
    throw Failure(err::kInvalidProcedureCall, kSource, "no installation's schema: " + schema);
  }
}

// The file remembers the highest auto-number it gave; the server's counter
// may stand beyond the rows (their rows deleted), and a key is never
// handed out twice, so the file's follows it.
void CarryOverAutonumbers(db::Database& server, db::Database& file) {
  for (const db::AutonumberKey& key : db::FileAutonumberKeys(file)) {
    const db::Value highest = db::LastAutonumber(server, key.table, key.column);
    if (highest.IsNull()) continue;
    const db::Value file_last = db::LastAutonumber(file, key.table, key.column);
    // A counter is only ever raised. With the server at 120 and the file at 100, the file is set
    // to 120; with the file at 130 it keeps 130. A file counter of Null is overwritten.
    if (!file_last.IsNull() && file_last.AsInteger() >= highest.AsInteger()) continue;
    db::SetFileAutonumber(file, key.table, highest);
  }
}

}  // namespace

void WriteSchemaFile(db::Database& server, const std::string& schema, const std::string& path) {
  auto file = db::Database::Create(path);
  // Layout, rows, queries and counters are committed together, and only after each step has
  // returned.
  db::Transaction transaction(*file);
  CreateLayout(*file, schema);
  for (const TableLayout& table : SchemaTables(schema)) {
    // A table the server lacks stays empty in the file, as a new one is.
    if (server.TableExists(table.name)) CopyTableRows(server, *file, table, kSource);
  }
  for (const std::string& name : server.QueryDefNames()) {
    db::QueryDef q = server.GetQueryDef(name);
    file->CreateQueryDef(q.name(), q.sql(), q.parameters());
  }
  // This runs after the rows are copied, so the file's own last auto-number, which copying can
  // move, is what gets compared with the server's.
  CarryOverAutonumbers(server, *file);
  transaction.Commit();
  file->Close();
}

std::vector<TableLayout> FileTablesToCopy(db::Database& file, const std::string& schema,
                                          const char* source) {
  std::vector<FileTable> listed;
  for (std::string& name : db::FileTableNames(file)) listed.push_back({std::move(name), {}});
  for (FileTable& table : listed) {
    try {
      table.columns = db::FileColumnNames(file, table.name);
    } catch (const Failure& f) {
      // A table whose columns cannot be listed (one of a module the engine
      // lacks) is told by its name.
      throw Failure(f.number(), source,
                    "cannot read the columns of the table \"" + table.name + "\" of " +
                        file.path() + ": " + f.description());
    }
  }
  return TablesToCopy(schema, listed, file.path(), source);
}

int64_t CopyTableRows(db::Database& from, db::Database& to, const TableLayout& table,
                      const char* source) {
  if (!to.TableExists(table.name)) {
    throw Failure(
        err::kDbTableNotFound, source,
        "no table " + table.name + " in " + to.path() + " for the rows of " + from.path());
  }
  constexpr int kReadRows = 5000;
  constexpr int kMaxValuesPerInsert = 4000;
  // The rowid column is the paging key. It is selected first, under its own alias, so the layout's
  // columns sit at field 1 onward.
  const std::string key = db::QuoteName(from.RowidColumn());
  const std::string quoted_table = db::QuoteName(table.name);
  const int columns = static_cast<int>(table.fields.size());
  std::string names;
  std::string row = "(";
  for (int c = 0; c < columns; ++c) {
    names += (c == 0 ? "" : ", ") + db::QuoteName(table.fields[c].name);
    row += c == 0 ? "?" : ", ?";
  }
  row += ")";
  // Keyset paging: each page asks for keys above the last one read, in key order, so pages never
  // overlap and no offset is scanned. The first page takes keys above 0.
  const std::string read = "SELECT " + key + " AS " + db::QuoteName("velmori_source_row") + ", " +
                           names + " FROM " + quoted_table + " WHERE " + key + " > ? ORDER BY " +
                           key + " LIMIT " + std::to_string(kReadRows);
  // Rows per INSERT are sized to keep the values within the cap. 12 columns give 4000 / 12 = 333
  // rows, or 3996 values. A layout with no columns gets 4000 rather than a division by zero.
  const int rows_per_insert = std::max(1, kMaxValuesPerInsert / std::max(1, columns));
  int64_t last = 0;
  int64_t copied = 0;
  for (;;) {
    auto set = from.OpenRecordset(read, db::RecordsetType::kSnapshot, {db::Value(last)});
    if (set->Eof()) break;
    std::vector<db::Value> values;
    int pending = 0;
    // Sends the buffered rows as one multi-row INSERT. Its placeholder groups match the values,
    // which were pushed row by row in column order.
    const auto flush = [&] {
      if (pending == 0) return;
      std::string sql = "INSERT INTO " + quoted_table + " (" + names + ") VALUES ";
      for (int r = 0; r < pending; ++r) sql += (r == 0 ? "" : ", ") + row;
      to.Execute(sql, values);
      copied += pending;
      values.clear();
      pending = 0;
    };
    for (; !set->Eof(); set->MoveNext()) {
      // This is set before the values are checked, so a refusal names this row and the next page
      // starts after it.
      last = set->Field(0).AsInteger();
      for (int c = 0; c < columns; ++c) {
        const db::Value& value = set->Field(c + 1);
        const db::FieldDef& field = table.fields[c];
        if (const std::string refusal = ValueRefusal(value, field.type); !refusal.empty()) {
          throw Failure(err::kTypeMismatch, source,
                        "the table " + table.name + " of " + from.path() + " holds " + refusal +
                            " in the column " + field.name + " of its row " + std::to_string(last) +
                            ", which the column of the type " + field.type + " cannot hold");
        }
        values.push_back(value);
      }
      if (++pending == rows_per_insert) flush();
    }
    // The partial batch left at the end of a page goes out before the next page is queried.
    flush();
    set->Close();
  }
  return copied;
}

// A row of the key, added and deleted again, moves the server's counter
// (its trigger does), unless a copied row holds the key.
void CarryAutonumbersToServer(db::Database& file, db::Database& server,
                              const std::vector<TableLayout>& tables, const char* source) {
  for (const auto& [name, highest] : db::FileAutonumberCounters(file)) {
    // Throws when the file keeps a counter for a table that was not copied or that has no
    // auto-number.
    const TableLayout& table = CounterTable(tables, name, file.path(), source);
    // A Null counter passes ValueRefusal and is skipped just below. A text or real counter throws.
    if (const std::string refusal = ValueRefusal(highest, "INTEGER"); !refusal.empty()) {
      throw Failure(err::kTypeMismatch, source,
                    file.path() + " keeps " + refusal + " as the auto-number counter of " +
                        table.name + ", which is no key");
    }
    if (highest.IsNull()) continue;
    const std::string quoted_table = db::QuoteName(table.name);
    const std::string column = db::QuoteName(table.autonumber_key);
    const std::string where = " WHERE " + column + " = ?";
    auto held = server.OpenRecordset("SELECT count(*) AS [n] FROM " + quoted_table + where,
                                     db::RecordsetType::kSnapshot, {highest});
    // A held key is skipped, because inserting it again would collide.
    const bool taken = held->Field(0).AsInteger() != 0;
    held->Close();
    if (taken) continue;
    server.Execute("INSERT INTO " + quoted_table + " (" + column + ") VALUES (?)", {highest});
    server.Execute("DELETE FROM " + quoted_table + where, {highest});
  }
}

}  // namespace velmori
