#ifndef VELMORI_PLATFORM_DB_CATALOG_H_
#define VELMORI_PLATFORM_DB_CATALOG_H_

// What the two engines keep each in their own way, asked by its meaning:
// how far a commit goes before it returns, the tables and columns a file
// lists, and the auto-number counters. Callers never name an engine's own
// tables or settings; those stay in the database layer.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/db.h"
#include "platform/db/db_value.h"

namespace velmori::db {

// Every commit of a file reaches the disk before it returns, not only the
// log's checkpoints, at some cost in speed. A server's commit is durable as
// it stands: nothing to do there.
void SyncEveryCommit(Database& db);

// A file's write-ahead log handed to the file only by Checkpoint and at
// the close, not each time it grows past the engine's size: a run that
// commits many small groups into one table rewrites the same pages at
// every group, and each of those checkpoints waits for the disk three
// times. What a commit guarantees stays as it was. A server: nothing to do.
void DeferCheckpoints(Database& db);
// What a file's log holds handed to the file now, as far as other
// programs' readers allow (the rest at a later checkpoint). A server:
// nothing to do.
void Checkpoint(Database& db);

// How a table's rows are used, which an engine may store the table for.
enum class StorageProfile {
  kEngineDefault,
  // Rows updated again and again after they are added: a period's row
  // takes a value at each of its slots.
  kChurningRows,
};

// `table` stored for `profile`: a server sets its storage parameters of
// it; a file keeps its tables in one way only, and the table stays as it
// is there.
void SetStorageProfile(Database& db, const std::string& table, StorageProfile profile);

// A file's tables by name, in order, the engine's own among them
// (IsEngineTable). A server's database fails with err::kInvalidProcedureCall
// (5), as it does in every File... function below: a file's catalog only.
std::vector<std::string> FileTableNames(Database& file);
// The columns of a table of a file, in their order. A server's database
// fails with err::kInvalidProcedureCall; a table whose columns the engine
// cannot list, as the engine fails.
std::vector<std::string> FileColumnNames(Database& file, const std::string& table);
// Whether a table of a file is one the engine keeps for itself (its
// counters, its statistics): a name no table of the programs may take.
bool IsEngineTable(std::string_view table);
// Whether a table of a file is one the engine or the database layer keeps
// for itself (IsEngineTable, and the stored queries' table): never one of
// the programs' own.
bool IsLayerTable(std::string_view table);

// A table whose key is an auto-number, and that key.
struct AutonumberKey {
  std::string table;
  std::string column;
};
// A file's tables with an auto-number key. A server's database fails with
// err::kInvalidProcedureCall.
std::vector<AutonumberKey> FileAutonumberKeys(Database& file);
// Every auto-number counter a file keeps, by table, each as it is stored
// (a file may keep anything there). A server's database fails with
// err::kInvalidProcedureCall.
std::vector<std::pair<std::string, Value>> FileAutonumberCounters(Database& file);

// The highest auto-number `column` of `table` has handed out, Null when it
// has handed out none: a file's counter of the table, or the sequence
// under the column in the server's schema in use.
Value LastAutonumber(Database& db, const std::string& table, const std::string& column);
// A file's counter of `table` set to `last`, so that it hands out keys
// beyond it. A server's database fails with err::kInvalidProcedureCall.
void SetFileAutonumber(Database& file, const std::string& table, const Value& last);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_CATALOG_H_
