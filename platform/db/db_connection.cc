/*
 * Implements the connection that a database and what is opened on it share: test-only settings for
 * the lock wait and engine wrapping, the engine capability lookups, a cache of prepared statements
 * keyed by SQL text, and table facts and translated set statements worked out once per name. A
 * Statement borrows a cached prepared statement when no one else is using it, marks it in use, and
 * gives it back reset when destroyed. A PreparedStatement owns its own statement outside the
 * cache. Every failure raised here names the connection's path.
 */
#include "platform/db/db_connection.h"

#include <string_view>
#include <utility>

#include "platform/base/error.h"
#include "platform/text/same_name.h"

namespace velmori::db {
namespace {

// Enough for the statements one program runs over and over (a find-or-add
// pass uses a handful); a program that runs many different statements
// just prepares again.
constexpr size_t kMaxCachedStatements = 64;

// A function-local static starts at kBusyTimeout on first use and is shared by every caller of
// LockWait.
std::chrono::milliseconds& LockWaitSetting() {
  static std::chrono::milliseconds wait = kBusyTimeout;
  return wait;
}

// Empty until a test sets one, so WrapEngine leaves engines as they are by default.
EngineWrap& EngineWrapSetting() {
  static EngineWrap wrap;
  return wrap;
}

}  // namespace

// An empty EngineWrap turns wrapping off again.
void SetEngineWrapForTest(EngineWrap wrap) { EngineWrapSetting() = std::move(wrap); }

void Connection::WrapEngine() {
  // The wrapper takes ownership of the engine and returns the one to use from then on.
  if (EngineWrapSetting()) engine = EngineWrapSetting()(std::move(engine));
}

std::chrono::milliseconds LockWait() { return LockWaitSetting(); }
void SetLockWaitForTest(std::chrono::milliseconds wait) {
  // Zero or a negative wait restores the default, so 0 ms gives 60 s.
  LockWaitSetting() = wait > std::chrono::milliseconds::zero() ? wait : kBusyTimeout;
}

std::string WaitText(std::chrono::milliseconds wait) {
  const int64_t ms = wait.count();
  // 40000 ms gives "40 s"; 1500 ms gives "1500 ms", because 1500 % 1000 is 500.
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

FileEngine& FileOf(Engine& engine, const char* source) {
  FileEngine* file = engine.AsFile();
  if (file == nullptr)
    throw Failure(err::kInvalidProcedureCall, source, "a server's database is no file");
  return *file;
}

ServerEngine& ServerOf(Engine& engine, const char* why, const char* source) {
  ServerEngine* server = engine.AsServer();
  if (server == nullptr) throw Failure(err::kInvalidProcedureCall, source, why);
  return *server;
}

void Connection::Close() {
  // The engine first: its statements then go without a word to it. One in
  // use is let go by its user.
  if (engine) engine->Close();
  statements.clear();
}

Engine& Connection::Open(const char* source) const {
  // The connection counts as closed both when it holds no engine and when its engine reports
  // itself closed.
  if (!IsOpen())
    throw Failure(err::kDbGeneric, source,
                  "Object invalid or no longer set: the database " + path + " is closed.");
  return *engine;
}

Connection::TableFacts& Connection::Learn(const std::string& table) {
  // Keyed by the folded name, so "M_Count" and "m_count" share one entry and the engine is asked
  // once. A view or a missing name is remembered as is_table false until tables is cleared.
  const std::string key = FoldName(table);
  auto it = tables.find(key);
  if (it != tables.end()) return it->second;
  TableFacts facts;
  facts.is_table = Open(kRecordsetSource).RelationType(table) == "table";
  return tables.emplace(key, std::move(facts)).first->second;
}

const std::unordered_set<std::string>& Connection::EngineFilled(const std::string& table) {
  TableFacts& facts = Learn(table);
  if (facts.engine_filled) return *facts.engine_filled;
  // Filled on first request. The returned reference lasts as long as the map entry does, which is
  // until tables is cleared.
  return facts.engine_filled.emplace(Open(kRecordsetSource).EngineFilled(table));
}

const Connection::SetStatement& Connection::SetStatementFor(
    const std::string& statement, const std::vector<std::string>& parameter_names) {
  auto it = set_statements.find(statement);
  // A hit needs both the same text and the same parameter names. The same text with other names is
  // translated again and replaces the entry in place.
  if (it != set_statements.end() && it->second.parameter_names == parameter_names)
    return it->second;
  SetStatement set;
  set.parameter_names = parameter_names;
  set.translated = Translate(*this, statement, parameter_names, kRecordsetSource);
  set.shape = AnalyzeSelect(set.translated.sql);
  if (!set.shape.base_table.empty()) {
    const std::string& sql = set.translated.sql;
    // Splices the engine's rowid column in at after_select. If after_select is 6 in "SELECT a FROM
    // t" and the rowid column is rowid, the result is "SELECT rowid, a FROM t".
    set.with_rowid = sql.substr(0, set.shape.after_select) + " " + engine->RowidColumn() + "," +
                     sql.substr(set.shape.after_select);
  }
  if (it != set_statements.end()) {  // the same text with other parameters
    it->second = std::move(set);
    return it->second;
  }
  // A program that opens many different statements just works them out again.
  if (set_statements.size() >= kMaxCachedStatements) set_statements.clear();
  return set_statements.emplace(statement, std::move(set)).first->second;
}

std::optional<ChangeMark> Connection::MarkInTransaction() {
  if (!IsOpen() || !engine->InTransaction()) return std::nullopt;
  // marked_transaction_ starts at UINT64_MAX, so the first call always reads the version. After
  // that, the version is read again only once a transaction has ended; changes and rollbacks are
  // read on every call.
  if (marked_transaction_ != transaction_ends) {
    std::optional<int64_t> version = engine->DataVersion();
    if (!version) return std::nullopt;
    marked_version_ = *version;
    marked_transaction_ = transaction_ends;
  }
  return ChangeMark{marked_version_, engine->TotalChanges(), rollbacks};
}

Failure DbFailure(const Connection& conn, int number, const std::string& text, const char* source,
                  const std::string& statement) {
  std::string message = text;
  // For example, "Syntax error in 'SELECT x' (a.mdb)".
  if (!statement.empty()) message += " in '" + statement + "'";
  message += " (" + conn.path + ")";
  return Failure(number, source, message);
}

TranslatedSql Translate(const Connection& conn, const std::string& statement,
                        const std::vector<std::string>& parameter_names, const char* source) {
  try {
    return TranslateSql(statement, parameter_names);
  } catch (const Failure& f) {
    // Keeps the failure's number but reports the caller's source and appends the path.
    throw Failure(f.number(), source, f.description() + " (" + conn.path + ")");
  }
}

Statement::Statement(Connection* conn, const std::string& sql, std::string shown,
                     const char* source)
    : conn_(conn), shown_(std::move(shown)), source_(source) {
  // Runs before the cache lookup, so a closed connection fails before anything is prepared.
  Engine& engine = conn->Open(source);
  auto it = conn->statements.find(sql);
  if (it != conn->statements.end() && !it->second.in_use) {
    cached_ = &it->second;
    cached_->in_use = true;
    stmt_ = cached_->stmt;
    return;
  }
  stmt_ = engine.Prepare(sql, shown_, source);
  // Only the first use of a text is cached, and only while the cache has fewer than 64 entries. A
  // concurrent second use keeps cached_ null and owns its statement alone.
  if (it == conn->statements.end() && conn->statements.size() < kMaxCachedStatements) {
    cached_ =
        &conn->statements.emplace(sql, Connection::CachedStatement{stmt_, true}).first->second;
  }
}

Statement::~Statement() {
  if (!stmt_) return;
  // Reset only while the connection is open, because a closed engine's statements are not to be
  // touched.
  if (conn_->IsOpen()) stmt_->Reset();
  // The cache's entry is gone when the connection closed meanwhile.
  if (cached_ != nullptr && conn_->IsOpen()) cached_->in_use = false;
}

void Statement::BindArgs(const std::vector<SqlArg>& args, const std::vector<Value>& positional,
                         const std::vector<std::pair<std::string, Value>>& named) {
  size_t positional_used = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const SqlArg& arg = args[i];
    // Placeholders are 1-based and numbered in order of args, whatever their kind.
    int index = static_cast<int>(i) + 1;
    switch (arg.kind) {
      case SqlArg::Kind::kPositional:
        // arg.index is 0-based: with 2 values and index 2, the message says "Expected 3".
        if (static_cast<size_t>(arg.index) >= positional.size())
          throw Failure(err::kDbGeneric, source_,
                        "Too few parameters. Expected " + std::to_string(arg.index + 1) + " in '" +
                            shown_ + "' (" + conn_->path + ")");
        Bind(index, positional[arg.index]);
        ++positional_used;
        break;
      case SqlArg::Kind::kDateTime: Bind(index, Value(arg.time)); break;
      case SqlArg::Kind::kParameter: {
        const Value* found = nullptr;
        for (const auto& [name, value] : named) {
          // The loop does not break, so when a name is set twice the last pair wins.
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
  // Every positional value must be consumed: 3 given with 2 used fails.
  if (positional_used != positional.size())
    throw Failure(err::kDbGeneric, source_,
                  "Too many parameters: " + std::to_string(positional.size()) + " given, " +
                      std::to_string(positional_used) + " expected by '" + shown_ + "' (" +
                      conn_->path + ")");
}

void Statement::Run() {
  while (Step()) {
  }
}

PreparedStatement::PreparedStatement(Connection* conn, const std::string& sql, std::string shown,
                                     const char* source)
    : conn_(conn), source_(source), stmt_(conn->Open(source).Prepare(sql, shown, source)) {}

PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::Bind(int index, const Value& v) {
  // Called only to fail on a closed connection; the returned engine is not used.
  conn_->Open(source_);
  stmt_->BindKept(index, v);
}

void PreparedStatement::Run() {
  conn_->Open(source_);
  try {
    while (stmt_->Step()) {
    }
  } catch (...) {
    // Reset on failure as well, so the statement keeps no lock, then rethrow the original failure.
    stmt_->Reset();
    throw;
  }
  stmt_->Reset();
}

void PreparedStatement::RunLocked() {
  conn_->Open(source_);
  try {
    stmt_->RunLocked();
  } catch (...) {
    stmt_->Reset();
    throw;
  }
  stmt_->Reset();
}

std::string FoldName(const std::string& name) { return FoldedName(name); }

}  // namespace velmori::db
