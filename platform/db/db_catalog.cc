#include "platform/db/db_catalog.h"

#include "platform/base/error.h"
#include "platform/db/db_access.h"
#include "platform/db/db_connection.h"
#include "platform/text/same_name.h"

namespace velmori::db {
namespace {

Engine& EngineOf(Database& db) { return DatabaseAccess::Of(db).Open(kDatabaseSource); }

// A server's storage parameters of each profile; empty for its defaults.
// Churning rows: a server keeps the version a row had before each update
// until it is reclaimed. A twentieth of each page kept free when rows are
// added holds the next versions of its rows, so an update stays on its
// page, where the server reclaims the old version itself and adds no index
// entry; a vacuum soon after the runs returns whatever is left. A page kept
// emptier only makes the table larger (bench/table_space_bench.cc).
const char* ServerStorage(StorageProfile profile) {
  switch (profile) {
    case StorageProfile::kChurningRows:
      return "fillfactor = 95, autovacuum_vacuum_scale_factor = 0.01";
    case StorageProfile::kEngineDefault: break;
  }
  return "";
}

// A file's own catalog: a server's database has none.
FileEngine& FileEngineOf(Database& file) { return FileOf(EngineOf(file), kDatabaseSource); }

}  // namespace

// A server keeps no such setting: nothing to do there.
void SyncEveryCommit(Database& db) {
  if (FileEngine* file = EngineOf(db).AsFile()) file->SyncEveryCommit(kDatabaseSource);
}

void DeferCheckpoints(Database& db) {
  if (FileEngine* file = EngineOf(db).AsFile()) file->DeferCheckpoints(kDatabaseSource);
}

void Checkpoint(Database& db) {
  try {
    if (FileEngine* file = EngineOf(db).AsFile()) file->Checkpoint(kDatabaseSource);
  } catch (const Failure&) {
    // Every commit is in the log already; another program's checkpoint,
    // or the close, hands it to the file.
  }
}

void SetStorageProfile(Database& db, const std::string& table, StorageProfile profile) {
  const std::string parameters = ServerStorage(profile);
  // A file keeps no storage parameters.
  ServerEngine* server = EngineOf(db).AsServer();
  if (server != nullptr && !parameters.empty())
    server->SetStorage(table, parameters, kDatabaseSource);
}

std::vector<std::string> FileTableNames(Database& file) {
  return FileEngineOf(file).FileTableNames(kDatabaseSource);
}

std::vector<std::string> FileColumnNames(Database& file, const std::string& table) {
  return FileEngineOf(file).FileColumnNames(table, kDatabaseSource);
}

bool IsEngineTable(std::string_view table) { return SameName(table.substr(0, 7), "sqlite_"); }

bool IsLayerTable(std::string_view table) {
  return IsEngineTable(table) || SameName(table, kQueryDefsTable);
}

std::vector<AutonumberKey> FileAutonumberKeys(Database& file) {
  std::vector<AutonumberKey> keys;
  for (auto& [table, column] : FileEngineOf(file).FileAutonumberKeys(kDatabaseSource)) {
    keys.push_back({std::move(table), std::move(column)});
  }
  return keys;
}

std::vector<std::pair<std::string, Value>> FileAutonumberCounters(Database& file) {
  return FileEngineOf(file).FileAutonumberCounters(kDatabaseSource);
}

Value LastAutonumber(Database& db, const std::string& table, const std::string& column) {
  return EngineOf(db).LastAutonumber(table, column, kDatabaseSource);
}

void SetFileAutonumber(Database& file, const std::string& table, const Value& last) {
  FileEngineOf(file).SetFileAutonumber(table, last, kDatabaseSource);
}

}  // namespace velmori::db
