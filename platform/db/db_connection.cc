#include "platform/db/db_connection.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/error.h"

namespace velmori::db {
namespace {

// Enough for the statements one program runs over and over (a find-or-add
// pass uses a handful); a program that runs many different statements
// just prepares again.
constexpr size_t kMaxCachedStatements = 64;

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A text of a date-time column: the date-time it names, or else the text.
void AppendDateTimeOrText(std::string_view text, std::vector<Value>* row) {
  DateTime t;
  if (ParseDateTime(std::string(text), &t)) {
    row->emplace_back(t);
  } else {
    row->emplace_back(text);
  }
}

char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void Connection::WatchTransactions() {
  sqlite3_commit_hook(
      db,
      [](void* self) {
        ++static_cast<Connection*>(self)->transaction_ends;
        return 0;  // let the commit go ahead
      },
      this);
  sqlite3_rollback_hook(
      db,
      [](void* self) {
        Connection* conn = static_cast<Connection*>(self);
        ++conn->transaction_ends;
        ++conn->rollbacks;
        conn->tables.clear();  // a schema change may have been undone
      },
      this);
}

void Connection::Close() {
  for (auto& [sql, cached] : statements) {
    // One in use is finalized by its user.
    if (!cached.in_use) sqlite3_finalize(cached.stmt);
  }
  statements.clear();
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

sqlite3* Connection::Handle(const char* source) const {
  if (db == nullptr)
    throw Failure(err::kDbGeneric, source,
                  "Object invalid or no longer set: the database " + path + " is closed.");
  return db;
}

Connection::TableFacts& Connection::Learn(const std::string& table) {
  const std::string key = FoldName(table);
  auto it = tables.find(key);
  if (it != tables.end()) return it->second;
  TableFacts facts;
  Statement st(this, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE",
               table, kRecordsetSource);
  st.Bind(1, Value(table));
  facts.is_table = st.Step();
  return tables.emplace(key, std::move(facts)).first->second;
}

const std::unordered_set<std::string>& Connection::EngineFilled(const std::string& table) {
  TableFacts& facts = Learn(table);
  if (facts.engine_filled) return *facts.engine_filled;
  std::unordered_set<std::string> filled;
  Statement st(this,
               "SELECT name FROM pragma_table_xinfo(?) WHERE dflt_value IS NOT NULL OR pk > 0 "
               "OR hidden != 0",
               table, kRecordsetSource);
  st.Bind(1, Value(table));
  while (st.Step()) {
    filled.insert(FoldName(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))));
  }
  return facts.engine_filled.emplace(std::move(filled));
}

const Connection::SetStatement& Connection::SetStatementFor(
    const std::string& statement, const std::vector<std::string>& parameter_names) {
  auto it = set_statements.find(statement);
  if (it != set_statements.end() && it->second.parameter_names == parameter_names)
    return it->second;
  SetStatement set;
  set.parameter_names = parameter_names;
  set.translated = Translate(*this, statement, parameter_names, kRecordsetSource);
  set.shape = AnalyzeSelect(set.translated.sql);
  if (!set.shape.base_table.empty()) {
    const std::string& sql = set.translated.sql;
    set.with_rowid =
        sql.substr(0, set.shape.after_select) + " _rowid_," + sql.substr(set.shape.after_select);
  }
  if (it != set_statements.end()) {  // the same text with other parameters
    it->second = std::move(set);
    return it->second;
  }
  // A program that opens many different statements just works them out again.
  if (set_statements.size() >= kMaxCachedStatements) set_statements.clear();
  return set_statements.emplace(statement, std::move(set)).first->second;
}

ChangeMark Connection::Mark() {
  Statement st(this, "PRAGMA data_version", "PRAGMA data_version", kDatabaseSource);
  st.Step();
  return ChangeMark{sqlite3_column_int64(st.get(), 0), sqlite3_total_changes64(db), rollbacks};
}

std::optional<ChangeMark> Connection::MarkInTransaction() {
  if (db == nullptr || sqlite3_get_autocommit(db) != 0) return std::nullopt;
  if (marked_transaction_ != transaction_ends) {
    marked_version_ = Mark().data_version;
    marked_transaction_ = transaction_ends;
  }
  return ChangeMark{marked_version_, sqlite3_total_changes64(db), rollbacks};
}

Failure EngineFailure(const Connection& conn, int rc, const std::string& message,
                      const char* source, const std::string& statement) {
  int number = err::kDbGeneric;
  std::string text = message;
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      number = err::kDbLocked;
      text +=
          " (another program kept it locked for " + std::to_string(kBusyTimeoutMs / 1000) + " s)";
      break;
    case SQLITE_NOTADB:
      number = err::kDbNotDatabase;
      break;
    case SQLITE_CANTOPEN:
      number = err::kDbCannotOpen;
      break;
    case SQLITE_FULL:
      number = err::kDiskFull;
      break;
    case SQLITE_IOERR:
      // A full disk met while writing the log or its shared memory comes
      // back as an I/O error; it is a full disk all the same, and is told
      // as one, as a file write that meets it is.
      if (conn.db != nullptr) {
        const int e = sqlite3_system_errno(conn.db);
        if (e == ENOSPC || e == EDQUOT) number = err::kDiskFull;
      }
      break;
    case SQLITE_ERROR:
      if (StartsWith(message, "no such table")) {
        number = err::kDbTableNotFound;
      } else if (message.find("syntax error") != std::string::npos ||
                 StartsWith(message, "unrecognized token")) {
        number = err::kDbSyntax;
      }
      break;
    default:
      break;
  }
  if (!statement.empty()) text += " in '" + statement + "'";
  text += " (" + conn.path + ")";
  return Failure(number, source, text);
}

TranslatedSql Translate(const Connection& conn, const std::string& statement,
                        const std::vector<std::string>& parameter_names, const char* source) {
  try {
    return TranslateSql(statement, parameter_names);
  } catch (const Failure& f) {
    throw Failure(f.number(), source, f.description() + " (" + conn.path + ")");
  }
}

Statement::Statement(Connection* conn, const std::string& sql, std::string shown,
                     const char* source)
    : conn_(conn), shown_(std::move(shown)), source_(source) {
  sqlite3* db = conn->Handle(source);
  auto it = conn->statements.find(sql);
  if (it != conn->statements.end() && !it->second.in_use) {
    cached_ = &it->second;
    cached_->in_use = true;
    stmt_ = cached_->stmt;
    return;
  }
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK) throw EngineFailure(*conn, rc, sqlite3_errmsg(db), source, shown_);
  bool trailing = false;
  for (const char* p = tail; p != nullptr && *p != '\0'; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') trailing = true;
  }
  if (stmt_ == nullptr || trailing) {
    const char* what =
        trailing ? "syntax error: more than one statement" : "syntax error: empty statement";
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw EngineFailure(*conn, SQLITE_ERROR, what, source, shown_);
  }
  if (it == conn->statements.end() && conn->statements.size() < kMaxCachedStatements) {
    cached_ = &conn->statements.emplace(sql, Connection::CachedStatement{stmt_, true}).first->second;
  }
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (cached_ != nullptr && conn_->db != nullptr) {
    cached_->in_use = false;
    return;
  }
  // Its own, or the connection closed meanwhile (and left it to us).
  sqlite3_finalize(stmt_);
}

const std::string& Connection::IsoText(DateTime t) {
  if (iso_text_.empty() || t != iso_time_) {
    iso_text_ = ToIsoText(t);
    iso_time_ = t;
  }
  return iso_text_;
}

int BindValue(Connection& conn, sqlite3_stmt* stmt, int index, const Value& v) {
  if (v.IsNull()) return sqlite3_bind_null(stmt, index);
  if (v.IsInteger()) return sqlite3_bind_int64(stmt, index, v.AsInteger());
  if (v.IsDouble()) return sqlite3_bind_double(stmt, index, v.AsDouble());
  const std::string_view text =
      v.IsDateTime() ? std::string_view(conn.IsoText(v.AsDateTime())) : v.TextView();
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

void Statement::Bind(int index, const Value& v) {
  const int rc = BindValue(*conn_, stmt_, index, v);
  if (rc != SQLITE_OK) throw Error(rc);
}

void Statement::BindArgs(const std::vector<SqlArg>& args, const std::vector<Value>& positional,
                         const std::vector<std::pair<std::string, Value>>& named) {
  size_t positional_used = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const SqlArg& arg = args[i];
    int index = static_cast<int>(i) + 1;
    switch (arg.kind) {
      case SqlArg::Kind::kPositional:
        if (static_cast<size_t>(arg.index) >= positional.size())
          throw Failure(err::kDbGeneric, source_,
                        "Too few parameters. Expected " + std::to_string(arg.index + 1) + " in '" +
                            shown_ + "' (" + conn_->path + ")");
        Bind(index, positional[arg.index]);
        ++positional_used;
        break;
      case SqlArg::Kind::kDateTime:
        Bind(index, Value(arg.time));
        break;
      case SqlArg::Kind::kParameter: {
        const Value* found = nullptr;
        for (const auto& [name, value] : named) {
          if (FoldName(name) == FoldName(arg.name)) found = &value;
        }
        if (found == nullptr)
          throw Failure(err::kDbGeneric, source_,
                        "Too few parameters: [" + arg.name + "] has not been set for '" + shown_ +
                            "' (" + conn_->path + ")");
        Bind(index, *found);
        break;
      }
    }
  }
  if (positional_used != positional.size())
    throw Failure(err::kDbGeneric, source_,
                  "Too many parameters: " + std::to_string(positional.size()) + " given, " +
                      std::to_string(positional_used) + " expected by '" + shown_ + "' (" +
                      conn_->path + ")");
}

int Statement::TryStep() { return sqlite3_step(stmt_); }

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(rc);
}

void Statement::Run() {
  while (Step()) {
  }
}

Failure Statement::Error(int rc) const {
  return EngineFailure(*conn_, rc, sqlite3_errmsg(sqlite3_db_handle(stmt_)), source_, shown_);
}

PreparedStatement::PreparedStatement(Connection* conn, const std::string& sql, std::string shown,
                                     const char* source)
    : conn_(conn), shown_(std::move(shown)), source_(source) {
  sqlite3* db = conn->Handle(source);
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw EngineFailure(*conn, rc, sqlite3_errmsg(db), source, shown_);
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(stmt_); }

void PreparedStatement::Bind(int index, const Value& v) {
  conn_->Handle(source_);
  // A text is bound where it lies: the caller keeps the value until Run,
  // and Run takes the bindings away again.
  const int rc = v.IsText() ? sqlite3_bind_text64(stmt_, index, v.TextView().data(),
                                                  v.TextView().size(), SQLITE_STATIC, SQLITE_UTF8)
                            : BindValue(*conn_, stmt_, index, v);
  if (rc != SQLITE_OK) throw Error(rc);
}

void PreparedStatement::Run() {
  conn_->Handle(source_);
  int rc;
  while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
  }
  if (rc == SQLITE_DONE) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return;
  }
  const Failure failure = Error(rc);  // before the reset takes the message away
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  throw failure;
}

Failure PreparedStatement::Error(int rc) const {
  return EngineFailure(*conn_, rc, sqlite3_errmsg(sqlite3_db_handle(stmt_)), source_, shown_);
}

Affinity AffinityOf(const char* declared_type) {
  if (declared_type == nullptr) return Affinity::kNone;
  std::string t;
  for (const char* p = declared_type; *p != '\0' && *p != '('; ++p)
    t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  while (!t.empty() && t.back() == ' ') t.pop_back();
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

void AppendColumns(sqlite3_stmt* stmt, int first, int count, const Affinity* affinities,
                   std::vector<Value>* row) {
  for (int k = 0; k < count; ++k) {
    // The value is taken from the engine once and read through the
    // sqlite3_value_* calls, which unlike each sqlite3_column_* call do not
    // look the column up again. The engine allows that on a connection
    // without a mutex of its own (opened SQLITE_OPEN_NOMUTEX, as Connect
    // opens every one).
    sqlite3_value* v = sqlite3_column_value(stmt, first + k);
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        row->emplace_back(static_cast<int64_t>(sqlite3_value_int64(v)));
        break;
      case SQLITE_FLOAT:
        row->emplace_back(sqlite3_value_double(v));
        break;
      case SQLITE_NULL:
        row->emplace_back();
        break;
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

std::string FoldName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

}  // namespace velmori::db
