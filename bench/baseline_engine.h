#ifndef VELMORI_BENCH_BASELINE_ENGINE_H_
#define VELMORI_BENCH_BASELINE_ENGINE_H_

// The engine alone, for the benchmarks' baselines: prepared statements
// straight over SQLite's C interface or over libpq, without the record-set
// layer. Statements are written for a SQLite file ("?" placeholders,
// _rowid_, "quoted" names); on a server they run as the layer's dialect
// turns them, with the layer's hidden key for _rowid_.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmori::bench {

using Cell = std::optional<std::string>;  // nullopt for Null

class BaselineStmt {
 public:
  virtual ~BaselineStmt() = default;
  virtual void Bind(int index, const Cell& v) = 0;  // 1-based
  virtual void Bind(int index, int64_t v) = 0;
  virtual void Bind(int index, double v) = 0;
  // Runs the statement at the first step; true while a row stands.
  virtual bool Step() = 0;
  virtual void Reset() = 0;
  virtual int ColumnCount() = 0;
  virtual std::string ColumnName(int j) = 0;
  virtual Cell ColumnText(int j) = 0;
  virtual int64_t ColumnInt64(int j) = 0;

  // One write, in the transaction open or else on its own.
  void Write() {
    Step();
    Reset();
  }
  // Steps to the end; the rows seen.
  int64_t Drain() {
    int64_t rows = 0;
    while (Step()) ++rows;
    Reset();
    return rows;
  }
};

class BaselineDb {
 public:
  virtual ~BaselineDb() = default;
  virtual std::unique_ptr<BaselineStmt> Prepare(const std::string& sql) = 0;
  virtual void Exec(const std::string& sql) = 0;
  // A transaction that writes: BEGIN IMMEDIATE in a file, BEGIN on a server.
  virtual void Begin() = 0;
  void Commit() { Exec("COMMIT"); }
};

// A SQLite file in WAL mode with the given synchronous setting.
std::unique_ptr<BaselineDb> OpenSqliteBaseline(const std::string& path, const char* synchronous);
// A schema of the server database `uri` names.
std::unique_ptr<BaselineDb> OpenServerBaseline(const std::string& uri, const std::string& schema);

// The server's setting `name` as a new session of `uri` shows it (SHOW).
std::string ServerSetting(const std::string& uri, const std::string& name);

// Exchanges with a server the baselines have had so far (each statement run,
// prepare and transaction statement counts one).
int64_t BaselineRoundTrips();

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_BASELINE_ENGINE_H_
