#ifndef VELMORI_PLATFORM_DB_ENGINE_H_
#define VELMORI_PLATFORM_DB_ENGINE_H_

// Inside the database layer: what the layer asks of the engine under a
// database (a SQLite file, or a schema of a PostgreSQL server). The record
// sets, stored queries and transactions are written once against this; an
// engine knows its own statements, types, catalog and failures. Not for
// callers of db.h.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_value.h"

struct sqlite3;

namespace velmori::db {

class FileEngine;
class ServerEngine;

// The table the layer keeps the stored queries in, in every database.
inline constexpr char kQueryDefsTable[] = "_QueryDefs";

enum class Affinity { kText, kInteger, kReal, kNumeric, kDateTime, kNone };

// One prepared statement: bound, stepped through its rows, reset for the
// next use. Its failures are velmori::Failure naming the statement as the
// caller wrote it.
class EngineStatement {
 public:
  virtual ~EngineStatement() = default;

  virtual void Bind(int index, const Value& v) = 0;  // 1-based
  // Bind, where the caller keeps the value until the next Reset.
  virtual void BindKept(int index, const Value& v) { Bind(index, v); }
  // True when a row is ready, false when the statement is done.
  virtual bool Step() = 0;
  // Back to before the first step, the bindings cleared; holds no lock.
  virtual void Reset() = 0;
  // Runs a statement that gives no rows and changes one row that the
  // transaction in hand has locked (an UPDATE of it): now, or put off and
  // sent with the engine's next exchange, so that a group's writes go to a
  // server together. Its one change is counted at once. A statement put
  // off that fails, or changes no row, fails that exchange (the Commit at
  // the latest) and the transaction is left to be undone.
  virtual void RunLocked() {
    while (Step()) {
    }
  }
  // Says that the statement is "UPDATE table SET columns[0] = ?, … WHERE
  // rowid = ?", the rowid bound last: the runs of it RunLocked puts off
  // may then go to the server as one statement per exchange, each row's
  // values bound as before and every row written as its own run writes it.
  virtual void MarkRowUpdate(const std::string& /*table*/,
                             const std::vector<std::string>& /*columns*/) {}
  // An INSERT made with Engine::LaterInsertTail, bound: put off as
  // RunLocked puts off, its one change counted at once. When it is sent,
  // `answer` is told the rowid of its row; a failure it gives fails that
  // exchange. False when it cannot be put off, and has not run.
  using RowidAnswer = std::function<std::optional<Failure>(int64_t rowid)>;
  virtual bool InsertLater(RowidAnswer /*answer*/) { return false; }

  virtual int ColumnCount() = 0;
  virtual std::string ColumnName(int j) = 0;
  // The table a column comes from and its name there; "" for expressions.
  virtual std::string ColumnTable(int j) = 0;
  virtual std::string ColumnOrigin(int j) = 0;
  virtual Affinity ColumnAffinity(int j) = 0;
  virtual int64_t ColumnInt64(int j) = 0;
  virtual std::string ColumnText(int j) = 0;  // "" for Null
  // Appends columns first .. first + count - 1 of the current row to
  // `row`, converted: date-time columns (by affinities[0 .. count - 1])
  // give DateTime. A whole row at a time, as a set reads thousands.
  virtual void AppendColumns(int first, int count, const Affinity* affinities,
                             std::vector<Value>* row) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;

  // One statement; more than one, or none, fails as a syntax error.
  virtual std::unique_ptr<EngineStatement> Prepare(const std::string& sql, const std::string& shown,
                                                   const char* source) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  virtual bool InTransaction() = 0;
  // Begins a transaction that holds the database's write lock at once,
  // waiting for another program's write as any write does.
  virtual void BeginWrite(const char* source) = 0;
  // Begins a transaction that takes no lock of the whole database where
  // the engine locks rows (RowLock): each row read for a write is locked
  // as it is read, and other programs go on writing other rows. Elsewhere
  // it is BeginWrite.
  virtual void BeginRowWrite(const char* source) { BeginWrite(source); }
  // In a transaction BeginRowWrite began, the database's write lock after
  // all, held to its end: for a row added from what the table holds, which
  // another program may be adding at the same moment. Elsewhere a no-op.
  virtual void TakeWriteLock(const char* /*source*/) {}
  virtual void Commit(const char* source) = 0;
  // Sends what RunLocked put off, so that a failure of it comes now.
  virtual void SendWrites(const char* /*source*/) {}
  virtual void Rollback() noexcept = 0;
  // Begins a transaction that only reads, every read of it seeing the
  // database (on a server: every schema of it) as one moment left it.
  // Ended by Rollback.
  virtual void BeginSnapshot(const char* source) = 0;

  // Rows changed by this connection: in all, and by its last statement.
  virtual int64_t TotalChanges() = 0;
  virtual int64_t LastChanges() = 0;
  // A number that moves whenever another connection commits; nullopt when
  // the engine cannot tell, and rows must then always be read again.
  virtual std::optional<int64_t> DataVersion() = 0;

  // "table" or "view" for a relation of that name (folded), else nullopt.
  virtual std::optional<std::string> RelationType(const std::string& name) = 0;
  // Folded names of the columns the engine fills in itself when an insert
  // leaves them out.
  virtual std::unordered_set<std::string> EngineFilled(const std::string& table) = 0;
  // The unique keys of a table over plain columns, each its column names.
  virtual std::vector<std::vector<std::string>> UniqueKeys(const std::string& table) = 0;

  // The name that identifies a row of a table to the layer; never a field.
  virtual const char* RowidColumn() const = 0;
  // What a SELECT of one row ends with to keep other writers off the row
  // until the transaction ends ("" where the transaction's lock does).
  virtual const char* RowLock() const = 0;
  // "IS" where the engine compares Null with Null so.
  virtual const char* NullSafeEqual() const = 0;
  // What an INSERT (columns and values, or DEFAULT VALUES) ends with for
  // Insert.
  virtual std::string InsertTail() const = 0;
  // Runs an INSERT prepared with InsertTail, bound: the new row's rowid,
  // or nothing when it met a unique key (then *clash holds the failure to
  // report if nothing explains it).
  virtual std::optional<int64_t> Insert(EngineStatement& insert, Failure* clash) = 0;
  // In a transaction BeginRowWrite began on an engine that can put an
  // insert off (EngineStatement::InsertLater): what the INSERT ends with.
  // A row that meets `key` (a unique key, or none) becomes an edit of that
  // row's `rest` columns, and the rowid of the row written comes back.
  // nullopt where an insert runs now.
  virtual std::optional<std::string> LaterInsertTail(const std::vector<std::string>& /*key*/,
                                                     const std::vector<std::string>& /*rest*/) {
    return std::nullopt;
  }

  // The stored queries' table: made when missing, a query stored or
  // replaced (its name compared without regard to case).
  virtual std::string QueryDefsDdl() const = 0;
  virtual void StoreQueryDef(const std::string& name, const std::string& sql,
                             const std::string& parameters, const char* source) = 0;
  // The highest auto-number `column` of `table` (of the schema in use) has
  // handed out; Null when it has handed out none.
  virtual Value LastAutonumber(const std::string& table, const std::string& column,
                               const char* source) = 0;

  // What only one kind of engine does, asked for by the caller: null where
  // the engine is of the other kind, so that no call fails for being made
  // on the wrong one.
  virtual FileEngine* AsFile() { return nullptr; }
  virtual ServerEngine* AsServer() { return nullptr; }
};

// What an engine of a database file does besides.
class FileEngine {
 public:
  virtual ~FileEngine() = default;

  // How far a commit goes and when the log reaches the file.
  virtual void SyncEveryCommit(const char* source) = 0;
  virtual void DeferCheckpoints(const char* source) = 0;
  virtual void Checkpoint(const char* source) = 0;
  // The file's own catalog: its tables (the engine's among them), a
  // table's columns, its auto-number keys (table and column) and counters,
  // a counter set.
  virtual std::vector<std::string> FileTableNames(const char* source) = 0;
  virtual std::vector<std::string> FileColumnNames(const std::string& table,
                                                   const char* source) = 0;
  virtual std::vector<std::pair<std::string, std::string>> FileAutonumberKeys(
      const char* source) = 0;
  virtual std::vector<std::pair<std::string, Value>> FileAutonumberCounters(const char* source) = 0;
  virtual void SetFileAutonumber(const std::string& table, const Value& last,
                                 const char* source) = 0;
  // For the rare caller that must use SQLite directly.
  virtual sqlite3* SqliteHandle() const = 0;
};

// What an engine of a server's database does besides.
class ServerEngine {
 public:
  virtual ~ServerEngine() = default;

  // The database as a whole: what it holds besides the server's own
  // schemas and an empty "public" (schemas by name, tables and views as
  // "schema.table"); a schema made with the stored queries' table and put
  // in use; another schema put in use.
  virtual std::vector<std::string> ServerContents(const char* source) = 0;
  // Of `tables` (of the schema in use, each there), what the role of the
  // connection may not do that the programs do: "NAME: INSERT, DELETE",
  // the table as given; "schema NAME: USAGE" first when it may not use the
  // schema. Empty when it may do everything.
  virtual std::vector<std::string> LackingRights(const std::vector<std::string>& tables,
                                                 const char* source) = 0;
  virtual void CreateSchema(const std::string& schema, const char* source) = 0;
  virtual void UseSchema(const std::string& schema, const char* source) = 0;
  // The tables (of the schema in use) compacted and their statistics
  // renewed, outside any transaction; a lock another session holds on one
  // is waited for up to `wait`.
  virtual void CompactTables(const std::vector<std::string>& tables,
                             std::optional<std::chrono::milliseconds> wait, const char* source) = 0;
  // A table's storage parameters ("name=value, ...").
  virtual void SetStorage(const std::string& table, const std::string& parameters,
                          const char* source) = 0;
};

// The engine's capability, for the callers that must have it: where the
// engine has none, a Failure (err::kInvalidProcedureCall) telling that a
// server's database is no file, or `why` a file cannot do the server's work.
FileEngine& FileOf(Engine& engine, const char* source);
ServerEngine& ServerOf(Engine& engine, const char* why, const char* source);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_ENGINE_H_
