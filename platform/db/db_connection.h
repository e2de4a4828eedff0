#ifndef VELMORI_PLATFORM_DB_CONNECTION_H_
#define VELMORI_PLATFORM_DB_CONNECTION_H_

// Inside the database layer: the open engine shared by a database and
// what was opened on it, its cache of prepared statements and what it has
// learnt of the tables. Not for callers of db.h.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_engine.h"
#include "platform/db/db_value.h"
#include "platform/db/sql_translate.h"

namespace velmori::db {

inline constexpr char kDatabaseSource[] = "DAO.Database";
inline constexpr char kRecordsetSource[] = "DAO.Recordset";
inline constexpr char kQueryDefSource[] = "DAO.QueryDef";

// How long a write waits for another program's write before it fails.
inline constexpr std::chrono::seconds kBusyTimeout{60};
// The wait of server connections opened from now on: kBusyTimeout, or a
// shorter one a test sets (zero sets kBusyTimeout again).
std::chrono::milliseconds LockWait();
void SetLockWaitForTest(std::chrono::milliseconds wait);

// What every engine opened from now on is handed to, to be wrapped in
// another that tests what the layer does when a call fails
// (testing/engine_wrapper.h); none when `wrap` is empty.
using EngineWrap = std::function<std::unique_ptr<Engine>(std::unique_ptr<Engine>)>;
void SetEngineWrapForTest(EngineWrap wrap);

// "40 s", or "1500 ms" for a wait of no whole seconds: a wait as failures
// tell it.
std::string WaitText(std::chrono::milliseconds wait);

// What SetServerApplicationName set.
const std::string& ServerApplicationName();

// A point in a database's history as one connection sees it. Two marks are
// equal when nothing changed the database between them: no other
// connection committed, this one changed no row and undid nothing.
struct ChangeMark {
  int64_t data_version = 0;  // moves when another connection commits
  int64_t changes = 0;       // rows this connection changed
  uint64_t rollbacks = 0;    // transactions this connection undid

  friend bool operator==(const ChangeMark&, const ChangeMark&) = default;
};

struct Connection {
  std::unique_ptr<Engine> engine;
  // The file, or the server's URI without its password: what failures name.
  std::string path;
  // Prepared statements by SQL text. One in use is marked so, and a second
  // use of the same text meanwhile prepares its own.
  struct CachedStatement {
    std::shared_ptr<EngineStatement> stmt;
    bool in_use = false;
  };
  std::unordered_map<std::string, CachedStatement> statements;
  // What the layer has learnt of the tables by folded name, asked once:
  // table shapes change only by the settings program's own schema work
  // (Database's schema operations and Execute forget them).
  struct TableFacts {
    bool is_table = false;  // a table, not a view or nothing
    // Folded names of the columns the engine fills in itself when an
    // insert leaves them out: defaults, keys, computed columns. Asked when
    // first needed (EngineFilled): only a set that adds rows needs them.
    std::optional<std::unordered_set<std::string>> engine_filled;
  };
  std::unordered_map<std::string, TableFacts> tables;
  const TableFacts& FactsOf(const std::string& table) { return Learn(table); }
  // FactsOf(table).engine_filled, for a table (is_table).
  const std::unordered_set<std::string>& EngineFilled(const std::string& table);

  // What the statement of a set becomes for the engine, by the statement
  // (with the names of its parameters): pure text work, done once although
  // a pass may open a set of one statement for every tag.
  struct SetStatement {
    std::vector<std::string> parameter_names;
    TranslatedSql translated;
    SelectShape shape;       // of translated.sql
    std::string with_rowid;  // translated.sql with the rowid as a first column
  };
  std::unordered_map<std::string, SetStatement> set_statements;
  // Fails as Translate does; good until the next call.
  const SetStatement& SetStatementFor(const std::string& statement,
                                      const std::vector<std::string>& parameter_names);

  // Transactions ended (committed or undone), counted by the engine: a
  // transaction open now is the same one while this stays.
  uint64_t transaction_ends = 0;
  uint64_t rollbacks = 0;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  void Close();
  // The engine; fails when the database has been closed.
  Engine& Open(const char* source) const;
  bool IsOpen() const { return engine && engine->IsOpen(); }
  // The engine just made, wrapped as SetEngineWrapForTest asked.
  void WrapEngine();
  // Told by the engine when a transaction ends.
  void TransactionEnded(bool undone) {
    ++transaction_ends;
    if (undone) {
      ++rollbacks;
      tables.clear();  // a schema change may have been undone
    }
  }

  // The mark now, while a transaction is open: nothing but this connection
  // changes what it sees until the transaction ends, so the engine is
  // asked once per transaction. nullopt when none is open, or when the
  // engine cannot tell another connection's commit.
  std::optional<ChangeMark> MarkInTransaction();

 private:
  TableFacts& Learn(const std::string& table);

  uint64_t marked_transaction_ = UINT64_MAX;  // transaction_ends when marked_version_ was read
  int64_t marked_version_ = 0;
};

// What OpenRecordset needs to read a set.
struct OpenRequest {
  std::string shown;      // the source as the caller named it, for messages
  std::string statement;  // in the programs' dialect
  std::vector<std::string> parameter_names;
  std::vector<Value> positional;
  std::vector<std::pair<std::string, Value>> named;
  RecordsetType type = RecordsetType::kDynaset;
};

// A failure of the database layer: `text`, the statement (as the caller
// wrote it) when there is one, and the database.
Failure DbFailure(const Connection& conn, int number, const std::string& text, const char* source,
                  const std::string& statement);

// TranslateSql with the database named in its failures.
TranslatedSql Translate(const Connection& conn, const std::string& statement,
                        const std::vector<std::string>& parameter_names, const char* source);

// One use of a prepared statement, taken from the connection's cache and
// given back (reset, so it holds no read lock) when done.
class Statement {
 public:
  // shown: the statement as the caller wrote it, for failures.
  Statement(Connection* conn, const std::string& sql, std::string shown, const char* source);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  EngineStatement& get() const { return *stmt_; }
  void Bind(int index, const Value& v) { stmt_->Bind(index, v); }  // 1-based
  // Binds the "?" of a translated statement from the caller's values.
  void BindArgs(const std::vector<SqlArg>& args, const std::vector<Value>& positional,
                const std::vector<std::pair<std::string, Value>>& named);
  // True when a row is ready, false when the statement is done.
  bool Step() { return stmt_->Step(); }
  // Steps to the end, ignoring rows.
  void Run();

 private:
  Connection* conn_;
  std::string shown_;
  const char* source_;
  std::shared_ptr<EngineStatement> stmt_;
  // The cache's entry the statement came from; null for one of its own.
  Connection::CachedStatement* cached_ = nullptr;
};

// A statement its owner prepares once and runs many times, such as a record
// set's UPDATE of one shape of columns; finalized with its owner.
class PreparedStatement {
 public:
  PreparedStatement(Connection* conn, const std::string& sql, std::string shown,
                    const char* source);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  // The caller keeps the value until Run.
  void Bind(int index, const Value& v);  // 1-based
  // Steps to the end and resets, so no lock stays with it.
  void Run();
  // Run, for an UPDATE of one row the transaction has locked: the engine
  // may send it with its next exchange (EngineStatement::RunLocked).
  void RunLocked();
  // The statement is an UPDATE of one row by its rowid
  // (EngineStatement::MarkRowUpdate).
  void MarkRowUpdate(const std::string& table, const std::vector<std::string>& columns) {
    stmt_->MarkRowUpdate(table, columns);
  }

 private:
  Connection* conn_;
  const char* source_;
  std::unique_ptr<EngineStatement> stmt_;
};

// Case-insensitive key of a field or table name (ASCII letters folded).
std::string FoldName(const std::string& name);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_CONNECTION_H_
