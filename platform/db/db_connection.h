#ifndef VELMORI_PLATFORM_DB_CONNECTION_H_
#define VELMORI_PLATFORM_DB_CONNECTION_H_

// Inside the database layer: the open engine handle shared by a database
// and what was opened on it, its cache of prepared statements, and the
// mapping of engine errors to failures. Not for callers of db.h.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/db/db_value.h"
#include "platform/error.h"
#include "platform/db/sql_translate.h"

namespace velmori::db {

inline constexpr char kDatabaseSource[] = "DAO.Database";
inline constexpr char kRecordsetSource[] = "DAO.Recordset";
inline constexpr char kQueryDefSource[] = "DAO.QueryDef";

// How long a write waits for another program's write before it fails.
inline constexpr int kBusyTimeoutMs = 60 * 1000;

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
  sqlite3* db = nullptr;
  std::string path;
  // Prepared statements by SQL text. One in use is marked so, and a second
  // use of the same text meanwhile prepares its own.
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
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

  // Transactions ended (committed or undone), counted by the engine's
  // hooks: a transaction open now is the same one while this stays.
  uint64_t transaction_ends = 0;
  uint64_t rollbacks = 0;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  // Counts the ends of transactions from now on; once, after opening.
  void WatchTransactions();
  void Close();
  // The handle; fails when the database has been closed.
  sqlite3* Handle(const char* source) const;

  // ToIsoText(t), the form in which date-times are bound. The last one is
  // kept: a pass binds the one time of its slot for every tag, and the
  // text is dear to make.
  const std::string& IsoText(DateTime t);

  // The mark now. Asks the engine (a statement), so a set takes it before
  // it reads its rows: a commit in between then shows as a change.
  ChangeMark Mark();
  // The mark now, while a transaction is open: nothing but this connection
  // changes what it sees until the transaction ends, so the engine is
  // asked once per transaction. nullopt when none is open.
  std::optional<ChangeMark> MarkInTransaction();

 private:
  TableFacts& Learn(const std::string& table);

  DateTime iso_time_;
  std::string iso_text_;  // of iso_time_; empty before the first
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

// The failure for an engine result code, naming the statement (as the
// caller wrote it) and the database file.
Failure EngineFailure(const Connection& conn, int rc, const std::string& message,
                      const char* source, const std::string& statement);

// TranslateSql with the database named in its failures.
TranslatedSql Translate(const Connection& conn, const std::string& statement,
                        const std::vector<std::string>& parameter_names, const char* source);

// Binds a value to parameter `index` (1-based) of a statement of `conn`,
// texts copied by the engine: the engine's result code.
int BindValue(Connection& conn, sqlite3_stmt* stmt, int index, const Value& v);

// One use of a prepared statement, taken from the connection's cache and
// given back (reset, so it holds no read lock) when done.
class Statement {
 public:
  // shown: the statement as the caller wrote it, for failures.
  Statement(Connection* conn, const std::string& sql, std::string shown, const char* source);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int index, const Value& v);  // 1-based
  // Binds the "?" of a translated statement from the caller's values.
  void BindArgs(const std::vector<SqlArg>& args, const std::vector<Value>& positional,
                const std::vector<std::pair<std::string, Value>>& named);
  // True when a row is ready, false when the statement is done.
  bool Step();
  // Steps to the end, ignoring rows.
  void Run();
  // Steps once and gives the engine's extended result code; the failure
  // for it comes from Error().
  int TryStep();
  Failure Error(int rc) const;

 private:
  Connection* conn_;
  std::string shown_;
  const char* source_;
  sqlite3_stmt* stmt_ = nullptr;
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

  void Bind(int index, const Value& v);  // 1-based
  // Steps to the end and resets, so no lock stays with it.
  void Run();

 private:
  Failure Error(int rc) const;

  Connection* conn_;
  std::string shown_;
  const char* source_;
  sqlite3_stmt* stmt_ = nullptr;
};

enum class Affinity { kText, kInteger, kReal, kNumeric, kDateTime, kNone };
// The type a column was declared with, as the layer treats it.
Affinity AffinityOf(const char* declared_type);

// Appends columns first .. first + count - 1 of the current row to `row`,
// converted: date-time columns (by affinities[0 .. count - 1]) give
// DateTime. A whole row at a time, as a set reads thousands of them.
void AppendColumns(sqlite3_stmt* stmt, int first, int count, const Affinity* affinities,
                   std::vector<Value>* row);

// Case-insensitive key of a field or table name (ASCII letters folded).
std::string FoldName(const std::string& name);
// FoldName(a) == FoldName(b), without making either.
bool SameName(std::string_view a, std::string_view b);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_CONNECTION_H_
