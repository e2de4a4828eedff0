/*
 * Implements the baseline statement and database interfaces twice: directly over SQLite's C API,
 * and over libpq against one schema of a server database. SqliteDb opens an existing file, sets
 * WAL and the requested synchronous mode, and hands out SqliteStmt objects that each wrap one
 * sqlite3 prepared statement. PgDb connects, points search_path at the schema, and hands out
 * PgStmt objects, each a named server-side prepared statement. A PgStmt keeps bound values as
 * text, sends them all at the first Step, and then walks the fetched result row by row. Every
 * libpq exchange that goes through Check is counted in a file-wide counter, which
 * BaselineRoundTrips reports.
 */
#include "bench/baseline_engine.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/db/sql_translate.h"

namespace velmori::bench {
namespace {

// Grows by one for each Check call, across every PgDb in the process, and is never reset. The
// connect and the DEALLOCATE in ~PgStmt bypass Check, so they are not counted.
int64_t round_trips = 0;

// --- A SQLite file -----------------------------------------------------------

[[noreturn]] void FailSqlite(sqlite3* db, const std::string& what) {
  // sqlite3_errmsg reports the connection's most recent error, so this has to run before any other
  // call on db.
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

class SqliteStmt : public BaselineStmt {
 public:
  SqliteStmt(sqlite3* db, const std::string& sql) : db_(db) {
    // Only the first statement in sql is compiled: the tail pointer is null, so any text after the
    // first statement is ignored.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) FailSqlite(db, sql);
  }
  ~SqliteStmt() override { sqlite3_finalize(st_); }

  void Bind(int i, const Cell& v) override {
    if (v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Cell may go away right after Bind. An
      // engaged empty string binds as empty text, not as NULL.
      sqlite3_bind_text(st_, i, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(st_, i);
    }
  }
  void Bind(int i, int64_t v) override { sqlite3_bind_int64(st_, i, v); }
  void Bind(int i, double v) override { sqlite3_bind_double(st_, i, v); }
  bool Step() override {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    // Any code other than ROW or DONE throws with the statement's text. This includes SQLITE_BUSY
    // once the 60-second busy timeout has run out.
    if (rc != SQLITE_DONE) FailSqlite(db_, sqlite3_sql(st_));
    return false;
  }
  // sqlite3_reset rewinds the statement so that the next Step runs it again. It leaves the
  // bindings in place, which matches PgStmt keeping params_.
  void Reset() override { sqlite3_reset(st_); }
  int ColumnCount() override { return sqlite3_column_count(st_); }
  std::string ColumnName(int j) override { return sqlite3_column_name(st_, j); }
  Cell ColumnText(int j) override {
    // A NULL column comes back as a null pointer and so as nullopt. Building the Cell from a char
    // pointer stops the text at its first NUL byte.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, j));
    return text == nullptr ? Cell() : Cell(text);
  }
  int64_t ColumnInt64(int j) override { return sqlite3_column_int64(st_, j); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

class SqliteDb : public BaselineDb {
 public:
  SqliteDb(const std::string& path, const char* synchronous) {
    // Without SQLITE_OPEN_CREATE the file has to exist already, and a missing path throws.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      FailSqlite(db_, "open " + path);
    }
    sqlite3_busy_timeout(db_, 60 * 1000);
    // journal_mode=WAL is stored in the file itself, while synchronous applies per connection, so
    // the synchronous setting has to be made on every open.
    Exec("PRAGMA journal_mode=WAL");
    Exec(std::string("PRAGMA synchronous=") + synchronous);
  }
  ~SqliteDb() override { sqlite3_close_v2(db_); }

  std::unique_ptr<BaselineStmt> Prepare(const std::string& sql) override {
    return std::make_unique<SqliteStmt>(db_, sql);
  }
  void Exec(const std::string& sql) override {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      FailSqlite(db_, sql);
    }
  }
  // IMMEDIATE takes the write lock at BEGIN, so the transaction's first write cannot fail to
  // upgrade its lock. A wait for another writer at BEGIN falls under the busy timeout.
  void Begin() override { Exec("BEGIN IMMEDIATE"); }

 private:
  sqlite3* db_ = nullptr;
};

// --- A schema of a server ----------------------------------------------------

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Ownership of r is taken before the status test, so the result is freed even when the call
// throws. A null r reads as PGRES_FATAL_ERROR and throws too. Failed calls are counted as well.
Result Check(PGconn* pg, PGresult* r, const std::string& what) {
  ++round_trips;
  Result result(r);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(what + ": " + PQerrorMessage(pg));
  }
  return result;
}

// The statement as the layer sends it, its row key the layer's hidden one.
std::string ServerSql(std::string sql) {
  // The search restarts at the replaced position. For example, "SELECT _rowid_ FROM t" becomes
  // "SELECT velmori_rowid FROM t" before the dialect pass.
  for (size_t k = 0; (k = sql.find("_rowid_", k)) != std::string::npos;) {
    sql.replace(k, 7, "velmori_rowid");
  }
  return db::PostgresDialect(sql);
}

class PgStmt : public BaselineStmt {
 public:
  PgStmt(PGconn* pg, const std::string& sql, int number)
      : pg_(pg), name_("bench_" + std::to_string(number)), sql_(ServerSql(sql)) {
    Check(pg_, PQprepare(pg_, name_.c_str(), sql_.c_str(), 0, nullptr), sql_);
    // The describe supplies the parameter count and the result columns before any run, so
    // ColumnCount and ColumnName work before the first Step.
    description_ = Check(pg_, PQdescribePrepared(pg_, name_.c_str()), sql_);
    // Each parameter starts as nullopt, so an index that is never bound is sent as NULL.
    params_.resize(PQnparams(description_.get()));
  }
  ~PgStmt() override {
    // The DEALLOCATE is skipped on a broken connection. Its result and any error are discarded.
    if (PQstatus(pg_) == CONNECTION_OK) PQclear(PQexec(pg_, ("DEALLOCATE " + name_).c_str()));
  }

  // at() throws out_of_range for index 0 or for an index past the described parameter count.
  void Bind(int i, const Cell& v) override { params_.at(i - 1) = v; }
  void Bind(int i, int64_t v) override { params_.at(i - 1) = std::to_string(v); }
  void Bind(int i, double v) override {
    char buf[40];
    // 17 significant digits let the server parse back the same double; for example, 0.1 is sent as
    // "0.10000000000000001".
    std::snprintf(buf, sizeof buf, "%.17g", v);
    params_.at(i - 1) = buf;
  }
  bool Step() override {
    // The first Step after construction or Reset executes the statement and fetches the whole
    // result at once. Later Steps only advance row_. For two rows the Steps return true, true,
    // false.
    if (!result_) {
      std::vector<const char*> values;
      // A null pointer is SQL NULL, and every value goes as text. The c_str pointers stay valid
      // because params_ is not touched until PQexecPrepared returns.
      for (const Cell& p : params_) values.push_back(p ? p->c_str() : nullptr);
      result_ = Check(pg_,
                      PQexecPrepared(pg_, name_.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0),
                      sql_);
      row_ = 0;
    } else {
      ++row_;
    }
    // A command with no rows has zero tuples, so its first Step returns false, as SQLite's DONE
    // does.
    return row_ < PQntuples(result_.get());
  }
  // Only the result is dropped. The bindings stay for the next run.
  void Reset() override { result_.reset(); }
  int ColumnCount() override { return PQnfields(description_.get()); }
  std::string ColumnName(int j) override { return PQfname(description_.get(), j); }
  Cell ColumnText(int j) override {
    if (PQgetisnull(result_.get(), row_, j)) return Cell();
    return Cell(PQgetvalue(result_.get(), row_, j));
  }
  // PQgetvalue gives "" for NULL, so a NULL column, or any text that is not a number, reads as 0.
  int64_t ColumnInt64(int j) override { return std::atoll(PQgetvalue(result_.get(), row_, j)); }

 private:
  PGconn* pg_;
  std::string name_;
  std::string sql_;
  Result description_;
  std::vector<Cell> params_;
  Result result_;
  int row_ = 0;
};

class PgDb : public BaselineDb {
 public:
  PgDb(const std::string& uri, const std::string& schema) : pg_(PQconnectdb(uri.c_str())) {
    if (PQstatus(pg_) != CONNECTION_OK) {
      // The message is copied before PQfinish frees the connection that owns it.
      const std::string message = PQerrorMessage(pg_);
      PQfinish(pg_);
      throw std::runtime_error("cannot connect: " + message);
    }
    // Unqualified table names in later statements then resolve in this schema.
    Exec("SET search_path = " + schema);
  }
  ~PgDb() override { PQfinish(pg_); }

  std::unique_ptr<BaselineStmt> Prepare(const std::string& sql) override {
    // The pre-increment numbers the first statement 1.
    return std::make_unique<PgStmt>(pg_, sql, ++statements_);
  }
  void Exec(const std::string& sql) override { Check(pg_, PQexec(pg_, sql.c_str()), sql); }
  void Begin() override { Exec("BEGIN"); }

 private:
  PGconn* pg_;
  int statements_ = 0;
};

}  // namespace

std::unique_ptr<BaselineDb> OpenSqliteBaseline(const std::string& path, const char* synchronous) {
  return std::make_unique<SqliteDb>(path, synchronous);
}

std::unique_ptr<BaselineDb> OpenServerBaseline(const std::string& uri, const std::string& schema) {
  return std::make_unique<PgDb>(uri, schema);
}

std::string ServerSetting(const std::string& uri, const std::string& name) {
  // This check adds four to round_trips: the SET, the prepare, the describe and the execute. A new
  // session shows the server's default value, not one changed in another session.
  PgDb server(uri, "public");
  // SHOW's value, in a statement that can be prepared.
  const std::unique_ptr<BaselineStmt> show = server.Prepare("SELECT current_setting(?)");
  show->Bind(1, Cell(name));
  if (!show->Step()) throw std::runtime_error("no setting " + name);
  return show->ColumnText(0).value_or("");
}

// The counter is never reset, so the count for a span is the difference between two readings.
int64_t BaselineRoundTrips() { return round_trips; }

}  // namespace velmori::bench
