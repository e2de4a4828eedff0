#include "platform/db/db_sqlite.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/base/error.h"

namespace velmori::db {
namespace {

// std::string::compare clamps the length to what s holds, so a prefix longer than s simply gives
// false.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A text of a date-time column: the date-time it names, or else the text.
void AppendDateTimeOrText(std::string_view text, std::vector<Value>* row) {
  DateTime t;
  // Text that does not parse is kept as text: a DATETIME column holding "soon" yields a text
  // Value, not an error.
  if (ParseDateTime(std::string(text), &t)) {
    row->emplace_back(t);
  } else {
    row->emplace_back(text);
  }
}

class SqliteEngine;

class SqliteStatement : public EngineStatement {
 public:
  // Owns stmt and finalizes it in the destructor; shown and source only label failures built by
  // Error, and source is kept as a pointer, so it must outlive the statement.
  SqliteStatement(SqliteEngine* engine, sqlite3_stmt* stmt, std::string shown, const char* source)
      : engine_(engine), stmt_(stmt), shown_(std::move(shown)), source_(source) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void Bind(int index, const Value& v) override;
  void BindKept(int index, const Value& v) override;
  // Any code other than a row or done, including a lock still busy after the busy timeout, is
  // thrown as a Failure naming this statement.
  bool Step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw Error(rc);
  }
  void Reset() override {
    sqlite3_reset(stmt_);
    // Clearing after the reset leaves every parameter NULL for the next use and drops the texts
    // that BindKept bound in place.
    sqlite3_clear_bindings(stmt_);
  }
  int ColumnCount() override { return sqlite3_column_count(stmt_); }
  std::string ColumnName(int j) override { return Text(sqlite3_column_name(stmt_, j)); }
  std::string ColumnTable(int j) override { return Text(sqlite3_column_table_name(stmt_, j)); }
  std::string ColumnOrigin(int j) override { return Text(sqlite3_column_origin_name(stmt_, j)); }
  // Expression columns have no declared type; the engine gives nullptr, which AffinityOf maps to
  // kNone.
  Affinity ColumnAffinity(int j) override { return AffinityOf(sqlite3_column_decltype(stmt_, j)); }
  int64_t ColumnInt64(int j) override { return sqlite3_column_int64(stmt_, j); }
  std::string ColumnText(int j) override {
    return Text(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, j)));
  }
  void AppendColumns(int first, int count, const Affinity* affinities,
                     std::vector<Value>* row) override;

  // Steps once and gives the engine's extended result code.
  int TryStep() { return sqlite3_step(stmt_); }
  sqlite3_stmt* raw() const { return stmt_; }
  Failure Error(int rc) const;

 private:
  // Turns the engine's null results, such as the table name of an expression column, into empty
  // strings.
  static std::string Text(const char* p) { return p == nullptr ? "" : p; }

  // Used for its ISO text cache while binding and for its path when a failure is reported.
  SqliteEngine* engine_;
  sqlite3_stmt* stmt_;
  std::string shown_;
  const char* source_;
};

class SqliteEngine : public Engine, public FileEngine {
 public:
  SqliteEngine(Connection* conn, sqlite3* db) : conn_(conn), db_(db) {
    // The hooks receive this engine as their context; TransactionEnded gets false on commit and
    // true on rollback. Returning nonzero from a commit hook would turn the commit into a
    // rollback.
    sqlite3_commit_hook(
        db_,
        [](void* self) {
          static_cast<SqliteEngine*>(self)->conn_->TransactionEnded(false);
          return 0;  // let the commit go ahead
        },
        this);
    sqlite3_rollback_hook(
        db_, [](void* self) { static_cast<SqliteEngine*>(self)->conn_->TransactionEnded(true); },
        this);
  }
  ~SqliteEngine() override { Close(); }

  sqlite3* db() const { return db_; }
  const std::string& path() const { return conn_->path; }

  std::unique_ptr<EngineStatement> Prepare(const std::string& sql, const std::string& shown,
                                           const char* source) override {
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement is compiled; tail points just past it.
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      throw SqliteFailure(path(), db_, rc, sqlite3_errmsg(db_), source, shown);
    }
    bool trailing = false;
    // Only whitespace and semicolons may follow, so "SELECT 1; ;" passes while "SELECT 1; SELECT
    // 2" is refused as more than one statement.
    for (const char* p = tail; p != nullptr && *p != '\0'; ++p) {
      if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') trailing = true;
    }
    // A null stmt with an OK result means the text held nothing to run, such as only whitespace.
    if (stmt == nullptr || trailing) {
      const char* what =
          trailing ? "syntax error: more than one statement" : "syntax error: empty statement";
      sqlite3_finalize(stmt);
      throw SqliteFailure(path(), db_, SQLITE_ERROR, what, source, shown);
    }
    return std::make_unique<SqliteStatement>(this, stmt, shown, source);
  }

  bool IsOpen() const override { return db_ != nullptr; }
  // Clearing kept_ finalizes the cached statements first; a second Close does nothing more, since
  // db_ is already null.
  void Close() override {
    // Statements still held are finalized by their holders; the engine
    // lets the handle go with the last of them.
    kept_.clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Autocommit reads 0 while a transaction is open; a closed engine reports none.
  bool InTransaction() override { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }
  // IMMEDIATE takes the write lock at BEGIN, so a contended file fails here after the busy timeout
  // rather than at the first write.
  void BeginWrite(const char* source) override { Exec("BEGIN IMMEDIATE", source); }
  // The first read takes the file's snapshot, kept to the end.
  void BeginSnapshot(const char* source) override { Exec("BEGIN", source); }
  void Commit(const char* source) override { Exec("COMMIT", source); }
  // Errors are ignored and a closed engine is skipped, so this can run during cleanup without
  // throwing.
  void Rollback() noexcept override {
    if (db_ != nullptr) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  int64_t TotalChanges() override { return sqlite3_total_changes64(db_); }
  int64_t LastChanges() override { return sqlite3_changes64(db_); }
  // Reads the first column of the first row through the cached statement, which is reset as st
  // leaves scope.
  std::optional<int64_t> DataVersion() override {
    Kept st(this, "PRAGMA data_version", kDatabaseSource);
    st->Step();
    return st->ColumnInt64(0);
  }

  std::optional<std::string> RelationType(const std::string& name) override {
    // NOCASE lets "Orders" find "orders"; the result is "table" or "view", and nullopt when
    // neither kind carries the name.
    Kept st(this,
            "SELECT type FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? "
            "COLLATE NOCASE",
            kDatabaseSource);
    st->Bind(1, Value(name));
    if (!st->Step()) return std::nullopt;
    return st->ColumnText(0);
  }

  std::unordered_set<std::string> EngineFilled(const std::string& table) override {
    std::unordered_set<std::string> filled;
    // Counts as engine-filled any column with a default, any part of the primary key, and any
    // hidden column; each name goes through FoldName before entering the set.
    Kept st(this,
            "SELECT name FROM pragma_table_xinfo(?) WHERE dflt_value IS NOT NULL OR pk > 0 "
            "OR hidden != 0",
            kRecordsetSource);
    st->Bind(1, Value(table));
    while (st->Step()) filled.insert(FoldName(st->ColumnText(0)));
    return filled;
  }

  std::vector<std::vector<std::string>> UniqueKeys(const std::string& table) override {
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> names;
    {
      // Partial indexes are skipped because they bind only some rows; names are gathered first,
      // and the list statement is reset at the end of this block.
      Kept st(this, "SELECT name FROM pragma_index_list(?) WHERE \"unique\" AND NOT partial",
              kRecordsetSource);
      st->Bind(1, Value(table));
      while (st->Step()) names.push_back(st->ColumnText(0));
    }
    for (const std::string& name : names) {
      Kept st(this, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", kRecordsetSource);
      st->Bind(1, Value(name));
      std::vector<std::string> key;
      bool plain = true;
      SqliteStatement* s = st.get();
      while (s->Step()) {
        if (sqlite3_column_type(s->raw(), 0) == SQLITE_NULL)
          plain = false;  // an index on an expression
        else
          key.push_back(s->ColumnText(0));
      }
      // An index such as UNIQUE(a, lower(b)) yields "a" and then NULL, so it is left out entirely
      // rather than reported as the key (a).
      if (plain && !key.empty()) keys.push_back(key);
    }
    return keys;
  }

  const char* RowidColumn() const override { return "_rowid_"; }
  const char* RowLock() const override { return ""; }  // the file's write lock holds all
  // IS treats two NULLs as equal, which = does not.
  const char* NullSafeEqual() const override { return "IS"; }

  std::string InsertTail() const override { return ""; }
  // A new row gives its rowid; a unique or primary-key clash gives nullopt, with the failure
  // written to clash; any other code throws. The exact comparisons rely on the extended codes that
  // ConnectSqlite turns on.
  std::optional<int64_t> Insert(EngineStatement& insert, Failure* clash) override {
    auto& s = static_cast<SqliteStatement&>(insert);
    const int rc = s.TryStep();
    if (rc == SQLITE_DONE) return sqlite3_last_insert_rowid(db_);
    if (rc != SQLITE_CONSTRAINT_UNIQUE && rc != SQLITE_CONSTRAINT_PRIMARYKEY) throw s.Error(rc);
    *clash = s.Error(rc);
    return std::nullopt;
  }

  std::string QueryDefsDdl() const override {
    // Name is a NOCASE primary key, so INSERT OR REPLACE in StoreQueryDef overwrites a definition
    // whose name differs only in case.
    return std::string("CREATE TABLE IF NOT EXISTS \"") + kQueryDefsTable +
           "\" (\"Name\" TEXT PRIMARY KEY COLLATE NOCASE, "
           "\"SQL\" TEXT NOT NULL, \"Parameters\" TEXT NOT NULL DEFAULT '')";
  }
  void StoreQueryDef(const std::string& name, const std::string& sql, const std::string& parameters,
                     const char* source) override {
    // Prepared anew on each call and finalized when st goes; the query's name is the shown text,
    // so a failure names the definition.
    auto st = Prepare(std::string("INSERT OR REPLACE INTO \"") + kQueryDefsTable +
                          "\" (Name, SQL, Parameters) VALUES (?, ?, ?)",
                      name, source);
    st->Bind(1, Value(name));
    st->Bind(2, Value(sql));
    st->Bind(3, Value(parameters));
    while (st->Step()) {
    }
  }

  // FULL makes the engine sync at every commit.
  void SyncEveryCommit(const char* source) override { Exec("PRAGMA synchronous = FULL", source); }
  void DeferCheckpoints(const char* source) override {
    // A value of 0 turns off automatic checkpoints, so the log grows until Checkpoint runs.
    Exec("PRAGMA wal_autocheckpoint = 0", source);
  }
  // PASSIVE copies what it can without waiting on readers or writers.
  void Checkpoint(const char* source) override { Exec("PRAGMA wal_checkpoint(PASSIVE)", source); }

  // The file keeps its counters in a table it makes with its first
  // auto-number key.
  Value LastAutonumber(const std::string& table, const std::string& /*column*/,
                       const char* source) override {
    // The counter is read as stored; a table with no row yields a null Value.
    Kept st(this, "SELECT seq FROM sqlite_sequence WHERE name = ?", source);
    st->Bind(1, Value(table));
    std::vector<Value> row;
    if (st->Step()) AppendAsStored(*st.get(), 0, 1, &row);
    return row.empty() ? Value() : row[0];
  }
  std::vector<std::string> FileTableNames(const char* source) override {
    return FirstColumn("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                       source);
  }
  std::vector<std::string> FileColumnNames(const std::string& table, const char* source) override {
    // cid order keeps the columns in their declared order.
    return FirstColumn("SELECT name FROM pragma_table_info(?) ORDER BY cid", {Value(table)},
                       source);
  }
  std::vector<std::pair<std::string, std::string>> FileAutonumberKeys(const char* source) override {
    // Pairs each table whose SQL text contains AUTOINCREMENT (LIKE ignores ASCII case) with the
    // first column of its primary key.
    Kept st(this,
            "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE "
            "m.type = 'table' AND p.pk = 1 AND m.sql LIKE '%AUTOINCREMENT%'",
            source);
    std::vector<std::pair<std::string, std::string>> keys;
    while (st->Step()) keys.emplace_back(st->ColumnText(0), st->ColumnText(1));
    return keys;
  }
  std::vector<std::pair<std::string, Value>> FileAutonumberCounters(const char* source) override {
    std::vector<std::pair<std::string, Value>> counters;
    // sqlite_sequence exists only after some table has been made with AUTOINCREMENT, so without it
    // an empty list is returned.
    if (!RelationType("sqlite_sequence")) return counters;
    Kept st(this, "SELECT name, seq FROM sqlite_sequence", source);
    while (st->Step()) {
      std::vector<Value> row;
      AppendAsStored(*st.get(), 0, 2, &row);
      counters.emplace_back(row[0].AsText(), std::move(row[1]));
    }
    return counters;
  }
  void SetFileAutonumber(const std::string& table, const Value& last, const char* source) override {
    bool held = false;
    {
      // A row is updated if one exists and inserted otherwise; the count's statement is reset at
      // the end of this block.
      Kept count(this, "SELECT count(*) FROM sqlite_sequence WHERE name = ?", source);
      count->Bind(1, Value(table));
      held = count->Step() && count->ColumnInt64(0) != 0;
    }
    Kept st(this,
            held ? "UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2"
                 : "INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)",
            source);
    st->Bind(1, last);
    st->Bind(2, Value(table));
    while (st->Step()) {
    }
  }

  sqlite3* SqliteHandle() const override { return db_; }
  FileEngine* AsFile() override { return this; }

  // ToIsoText(t), the form in which date-times are bound. The last one is
  // kept: a pass binds the one time of its slot for every tag, and the
  // text is dear to make.
  const std::string& IsoText(DateTime t) {
    // An empty iso_text_ stands for nothing cached, because iso_time_ starts default-constructed.
    // The reference changes on the next call with another time; BindValue binds it with
    // SQLITE_TRANSIENT, so the engine takes a copy.
    if (iso_text_.empty() || t != iso_time_) {
      iso_text_ = ToIsoText(t);
      iso_time_ = t;
    }
    return iso_text_;
  }

 private:
  void Exec(const char* sql, const char* source) {
    Kept st(this, sql, source);
    while (st->Step()) {
    }
  }

  // Columns as the file stores them: no declared type converts them.
  static void AppendAsStored(SqliteStatement& st, int first, int count, std::vector<Value>* row) {
    // kNone for every column keeps AppendColumns from parsing dates.
    const std::vector<Affinity> none(count, Affinity::kNone);
    st.AppendColumns(first, count, none.data(), row);
  }

  std::vector<std::string> FirstColumn(const char* sql, const std::vector<Value>& params,
                                       const char* source) {
    Kept st(this, sql, source);
    // Parameters are bound from index 1, in list order.
    for (size_t i = 0; i < params.size(); ++i) st->Bind(static_cast<int>(i) + 1, params[i]);
    std::vector<std::string> out;
    while (st->Step()) out.push_back(st->ColumnText(0));
    return out;
  }

  // A statement of the engine's own, prepared once and reset after each
  // use: the layer asks these for every set it opens.
  class Kept {
   public:
    Kept(SqliteEngine* engine, const char* sql, const char* source) {
      // operator[] inserts an empty slot the first time it sees a text; if Prepare throws, the
      // slot stays empty and the next Kept tries again. Two Kepts on the same text at once share
      // one statement.
      std::unique_ptr<SqliteStatement>& kept = engine->kept_[sql];
      if (!kept) {
        kept.reset(static_cast<SqliteStatement*>(engine->Prepare(sql, sql, source).release()));
      }
      st_ = kept.get();
    }
    // Runs during unwinding as well, so a cached statement never stays mid-step or keeps old
    // bindings.
    ~Kept() { st_->Reset(); }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    SqliteStatement* operator->() const { return st_; }
    SqliteStatement* get() const { return st_; }

   private:
    SqliteStatement* st_;
  };
  // Owns the cached statements, keyed by SQL text; Close finalizes them.
  std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> kept_;

  Connection* conn_;
  sqlite3* db_;
  DateTime iso_time_;
  std::string iso_text_;  // of iso_time_; empty before the first
};

// Null, integer and double are bound natively; a date-time is bound as ISO text from the engine's
// cache, and anything else as UTF-8 text the engine copies. The result code is returned, and
// callers throw on failure.
int BindValue(SqliteEngine& engine, sqlite3_stmt* stmt, int index, const Value& v) {
  if (v.IsNull()) return sqlite3_bind_null(stmt, index);
  if (v.IsInteger()) return sqlite3_bind_int64(stmt, index, v.AsInteger());
  if (v.IsDouble()) return sqlite3_bind_double(stmt, index, v.AsDouble());
  const std::string_view text =
      v.IsDateTime() ? std::string_view(engine.IsoText(v.AsDateTime())) : v.TextView();
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::Bind(int index, const Value& v) {
  const int rc = BindValue(*engine_, stmt_, index, v);
  if (rc != SQLITE_OK) throw Error(rc);
}

void SqliteStatement::BindKept(int index, const Value& v) {
  // A text is bound where it lies: the caller keeps the value until the
  // reset takes the bindings away again.
  const int rc = v.IsText() ? sqlite3_bind_text64(stmt_, index, v.TextView().data(),
                                                  v.TextView().size(), SQLITE_STATIC, SQLITE_UTF8)
                            : BindValue(*engine_, stmt_, index, v);
  if (rc != SQLITE_OK) throw Error(rc);
}

// The message is taken from the connection owning the statement, so it is the latest error on that
// handle.
Failure SqliteStatement::Error(int rc) const {
  return SqliteFailure(engine_->path(), sqlite3_db_handle(stmt_), rc,
                       sqlite3_errmsg(sqlite3_db_handle(stmt_)), source_, shown_);
}

void SqliteStatement::AppendColumns(int first, int count, const Affinity* affinities,
                                    std::vector<Value>* row) {
  // Reads columns first to first+count-1, with affinities indexed from 0: first=2 and count=2 read
  // columns 2 and 3 using affinities[0] and affinities[1].
  for (int k = 0; k < count; ++k) {
    // The value is taken from the engine once and read through the
    // sqlite3_value_* calls, which unlike each sqlite3_column_* call do not
    // look the column up again. The engine allows that on a connection
    // without a mutex of its own (opened SQLITE_OPEN_NOMUTEX, as
    // ConnectSqlite opens every one).
    sqlite3_value* v = sqlite3_column_value(stmt_, first + k);
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER: row->emplace_back(static_cast<int64_t>(sqlite3_value_int64(v))); break;
      case SQLITE_FLOAT: row->emplace_back(sqlite3_value_double(v)); break;
      case SQLITE_NULL: row->emplace_back(); break;
      // Text and blob values both land here and are read as text.
      default: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const std::string_view text(p == nullptr ? "" : p, sqlite3_value_bytes(v));
        if (affinities[k] == Affinity::kDateTime) {
          AppendDateTimeOrText(text, row);
        } else {
          row->emplace_back(text);
        }
        break;
      }
    }
  }
}

}  // namespace

// rc & 0xff reduces an extended code to its primary one: SQLITE_BUSY_SNAPSHOT (517) becomes
// SQLITE_BUSY (5). The text comes out as, for example, "no such table: t in 'SELECT * FROM t'
// (/data/a.db)".
Failure SqliteFailure(const std::string& path, sqlite3* db, int rc, const std::string& message,
                      const char* source, const std::string& statement) {
  int number = err::kDbGeneric;
  std::string text = message;
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      number = err::kDbLocked;
      text += " (another program kept it locked for " + WaitText(kBusyTimeout) + ")";
      break;
    case SQLITE_NOTADB: number = err::kDbNotDatabase; break;
    case SQLITE_CANTOPEN: number = err::kDbCannotOpen; break;
    case SQLITE_FULL: number = err::kDiskFull; break;
    case SQLITE_IOERR:
      // A full disk met while writing the log or its shared memory comes
      // back as an I/O error; it is a full disk all the same, and is told
      // as one, as a file write that meets it is.
      if (db != nullptr) {
        const int e = sqlite3_system_errno(db);
        if (e == ENOSPC || e == EDQUOT) number = err::kDiskFull;
      }
      break;
    // Classified by message text: a "no such table" prefix, "syntax error" anywhere (which
    // includes Prepare's own messages), or an "unrecognized token" prefix; anything else stays
    // generic.
    case SQLITE_ERROR:
      if (StartsWith(message, "no such table")) {
        number = err::kDbTableNotFound;
      } else if (message.find("syntax error") != std::string::npos ||
                 StartsWith(message, "unrecognized token")) {
        number = err::kDbSyntax;
      }
      break;
    default: break;
  }
  if (!statement.empty()) text += " in '" + statement + "'";
  text += " (" + path + ")";
  return Failure(number, source, text);
}

std::shared_ptr<Connection> ConnectSqlite(const std::string& path, const std::string& name,
                                          int flags, const char* source) {
  auto conn = std::make_shared<Connection>();
  conn->path = path;
  // One thread at a time uses a connection and what was opened on it (the
  // layer's own state is not shared between threads either), so the engine
  // need not lock the connection for every call.
  sqlite3* db = nullptr;
  // name is what gets opened; path only labels failures.
  int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still leave a handle that carries the message; it is read before the
    // handle is closed, and closing a null handle does nothing.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw SqliteFailure(path, nullptr, rc, "Cannot open the database: " + message, source, "");
  }
  // Insert's checks for SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY depend on this.
  sqlite3_extended_result_codes(db, 1);
  // A locked file is retried for up to kBusyTimeout before SQLITE_BUSY comes back; the lock
  // message in SqliteFailure quotes the same wait.
  sqlite3_busy_timeout(db, static_cast<int>(std::chrono::milliseconds(kBusyTimeout).count()));
  // The engine keeps a raw pointer to the connection so its hooks can reach TransactionEnded.
  conn->engine = std::make_unique<SqliteEngine>(conn.get(), db);
  conn->WrapEngine();
  return conn;
}

Affinity AffinityOf(const char* declared_type) {
  if (declared_type == nullptr) return Affinity::kNone;
  std::string t;
  // Uppercases up to the first '(' and trims trailing spaces: "varchar(20)" becomes "VARCHAR",
  // which gives kText, and "datetime" gives kDateTime.
  for (const char* p = declared_type; *p != '\0' && *p != '('; ++p)
    t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Only exact names are date-times; "TIMESTAMP WITH TIME ZONE" fails the match and falls through
  // to kNumeric.
  if (t == "DATETIME" || t == "TIMESTAMP" || t == "DATE") return Affinity::kDateTime;
  // The engine's own rules, in its order.
  if (t.find("INT") != std::string::npos) return Affinity::kInteger;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return Affinity::kText;
  if (t.empty() || t.find("BLOB") != std::string::npos) return Affinity::kNone;
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos)
    return Affinity::kReal;
  return Affinity::kNumeric;
}

}  // namespace velmori::db
