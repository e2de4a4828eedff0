#include "platform/db/db_catalog.h"

#include <memory>

#include "platform/db/db_access.h"
#include "platform/db/db_connection.h"
#include "platform/db/sql_translate.h"
#include "platform/error.h"

namespace velmori::db {
namespace {

void RefuseServer(Database& db, const char* what) {
  if (OnServer(db)) {
    throw Failure(err::kInvalidProcedureCall, kDatabaseSource,
                  std::string(what) + " is for a database file (" + db.path() + ")");
  }
}

std::vector<std::string> FirstColumn(Database& db, const std::string& sql,
                                     const std::vector<Value>& params = {}) {
  std::vector<std::string> out;
  auto set = db.OpenRecordset(sql, RecordsetType::kSnapshot, params);
  for (; !set->Eof(); set->MoveNext()) out.push_back(set->Field(0).AsText());
  set->Close();
  return out;
}

}  // namespace

void SyncEveryCommit(Database& db) {
  if (!OnServer(db)) db.Execute("PRAGMA synchronous = FULL");
}

void DeferCheckpoints(Database& db) {
  if (!OnServer(db)) db.Execute("PRAGMA wal_autocheckpoint = 0");
}

void Checkpoint(Database& db) {
  if (OnServer(db)) return;
  try {
    db.Execute("PRAGMA wal_checkpoint(PASSIVE)");
  } catch (const Failure&) {
    // Every commit is in the log already; another program's checkpoint,
    // or the close, hands it to the file.
  }
}

void SetServerStorage(Database& db, const std::string& table, const std::string& parameters) {
  if (OnServer(db)) db.Execute("ALTER TABLE [" + table + "] SET (" + parameters + ")");
}

std::vector<std::string> FileTableNames(Database& file) {
  RefuseServer(file, "The list of tables");
  return FirstColumn(file,
                     "SELECT [name] FROM [sqlite_master] WHERE [type] = 'table' ORDER BY [name]");
}

std::vector<std::string> FileColumnNames(Database& file, const std::string& table) {
  RefuseServer(file, "The list of columns");
  return FirstColumn(file, "SELECT [name] FROM pragma_table_info(?) ORDER BY [cid]",
                     {Value(table)});
}

bool IsEngineTable(std::string_view table) { return SameName(table.substr(0, 7), "sqlite_"); }

std::vector<AutonumberKey> FileAutonumberKeys(Database& file) {
  RefuseServer(file, "The list of auto-number keys");
  std::vector<AutonumberKey> keys;
  auto set = file.OpenRecordset(
      "SELECT m.[name] AS [tbl], p.[name] AS [col] FROM [sqlite_master] m, "
      "pragma_table_info(m.[name]) p WHERE m.[type] = 'table' AND p.[pk] = 1 AND "
      "m.[sql] LIKE '%AUTOINCREMENT%'",
      RecordsetType::kSnapshot);
  for (; !set->Eof(); set->MoveNext())
    keys.push_back({set->Field(0).AsText(), set->Field(1).AsText()});
  set->Close();
  return keys;
}

std::vector<std::pair<std::string, Value>> FileAutonumberCounters(Database& file) {
  RefuseServer(file, "The list of auto-number counters");
  std::vector<std::pair<std::string, Value>> counters;
  // The engine makes its table of counters with the first auto-number key.
  if (!file.TableExists("sqlite_sequence")) return counters;
  auto set =
      file.OpenRecordset("SELECT [name], [seq] FROM [sqlite_sequence]", RecordsetType::kSnapshot);
  for (; !set->Eof(); set->MoveNext()) counters.emplace_back(set->Field(0).AsText(), set->Field(1));
  set->Close();
  return counters;
}

Value LastAutonumber(Database& db, const std::string& table, const std::string& column) {
  std::unique_ptr<Recordset> last;
  if (OnServer(db)) {
    const std::vector<std::string> schema = FirstColumn(db, "SELECT current_schema() AS [s]");
    last = db.OpenRecordset("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)) AS [v]",
                            RecordsetType::kSnapshot,
                            {Value(QuoteName(schema.at(0)) + "." + QuoteName(FoldName(table))),
                             Value(FoldName(column))});
  } else {
    last = db.OpenRecordset("SELECT [seq] FROM [sqlite_sequence] WHERE [name] = ?",
                            RecordsetType::kSnapshot, {Value(table)});
  }
  const Value highest = last->Eof() ? Value() : last->Field(0);
  last->Close();
  return highest;
}

void SetFileAutonumber(Database& file, const std::string& table, const Value& last) {
  RefuseServer(file, "An auto-number counter");
  auto held = file.OpenRecordset("SELECT count(*) AS [n] FROM [sqlite_sequence] WHERE [name] = ?",
                                 RecordsetType::kSnapshot, {Value(table)});
  const bool has = held->Field(0).AsInteger() != 0;
  held->Close();
  if (has) {
    file.Execute("UPDATE [sqlite_sequence] SET [seq] = ? WHERE [name] = ?", {last, Value(table)});
  } else {
    file.Execute("INSERT INTO [sqlite_sequence] ([name], [seq]) VALUES (?, ?)",
                 {Value(table), last});
  }
}

}  // namespace velmori::db
