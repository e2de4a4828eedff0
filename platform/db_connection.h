#ifndef VELMORI_PLATFORM_DB_CONNECTION_H_
#define VELMORI_PLATFORM_DB_CONNECTION_H_

// Inside the database layer: the open engine handle shared by a database
// and what was opened on it, its cache of prepared statements, and the
// mapping of engine errors to failures. Not for callers of db.h.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db.h"
#include "platform/error.h"
#include "platform/sql_translate.h"

namespace velmori::db {

inline constexpr char kDatabaseSource[] = "DAO.Database";
inline constexpr char kRecordsetSource[] = "DAO.Recordset";
inline constexpr char kQueryDefSource[] = "DAO.QueryDef";

// How long a write waits for another program's write before it fails.
inline constexpr int kBusyTimeoutMs = 60 * 1000;

struct Connection {
  sqlite3* db = nullptr;
  std::string path;
  // Prepared statements by SQL text. A statement in use is taken out of
  // the map, so the map never holds one that is running.
  std::unordered_map<std::string, sqlite3_stmt*> statements;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  void Close();
  // The handle; fails when the database has been closed.
  sqlite3* Handle(const char* source) const;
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
  std::string sql_;
  std::string shown_;
  const char* source_;
  sqlite3_stmt* stmt_ = nullptr;
};

enum class Affinity { kText, kInteger, kReal, kNumeric, kDateTime, kNone };
// The type a column was declared with, as the layer treats it.
Affinity AffinityOf(const char* declared_type);

// A column of the current row, converted: date-time columns give DateTime.
Value ReadColumn(sqlite3_stmt* stmt, int column, Affinity affinity);

// Case-insensitive key of a field or table name (ASCII letters folded).
std::string FoldName(const std::string& name);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_CONNECTION_H_
