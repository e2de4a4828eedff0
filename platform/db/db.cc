/*
 * Opens database files through the SQLite engine (Open, OpenReadOnly, Create) or a server through
 * ConnectPostgres, and wraps the shared Connection in a Database that runs statements, opens
 * recordsets and manages tables, indexes and stored queries. Most methods first call conn_->Open
 * to get the Engine. A name is looked up as a table or view through HasTable, then as a stored
 * query in kQueryDefsTable through FindQuery. Methods that may change a table's shape clear
 * conn_->tables first. Transaction and ReadSnapshot hold the same Connection and roll back when
 * destroyed unless committed.
 */
#include "platform/db/db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/base/error.h"
#include "platform/db/db_connection.h"
#include "platform/db/db_pg.h"
#include "platform/db/db_sqlite.h"
#include "platform/db/sql_translate.h"
#include "platform/files/file_modes.h"
#include "platform/files/network_storage.h"

namespace velmori::db {
namespace {

// Why the schemas' work fails on a database file.
constexpr char kNoSchemas[] = "a database file has no schemas";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// True when s begins with word, compared through FoldName, and the next character ends the word:
// "select *" and "SELECT" match, "Selection" and "SELECT_1" do not.
bool StartsWithWord(const std::string& s, const char* word) {
  size_t n = std::strlen(word);
  if (s.size() < n || FoldName(s.substr(0, n)) != FoldName(word)) return false;
  return s.size() == n || !(std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_');
}

// Removes one pair of outer brackets, so "[D_5DAT]" names D_5DAT; a name with only one bracket
// stays as it is.
std::string Unbracket(const std::string& name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    return name.substr(1, name.size() - 2);
  return name;
}

// Splits the stored comma list, trimming each item and dropping empty ones: " a, ,b " gives {a, b}
// and an empty text gives none.
std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> out;
  size_t b = 0;
  // The <= reads the item after the last comma, or the whole text when it has none; b becomes
  // size()+1 after that item and ends the loop.
  while (b <= text.size()) {
    size_t e = text.find(',', b);
    if (e == std::string::npos) e = text.size();
    std::string name = Trim(text.substr(b, e - b));
    if (!name.empty()) out.push_back(name);
    b = e + 1;
  }
  return out;
}

// Set by SetNetworkDatabaseNotice; while it is empty no notice is given.
std::function<void(const std::string&)>& NetworkDatabaseNotice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

// Gives the notice at most once per process, for the first connected path on a network file
// system; told is set before the call, so a notice that throws is not given again.
void NoticeIfOnNetwork(const std::string& path) {
  static bool told = false;
  if (told || !NetworkDatabaseNotice() || !IsOnNetworkFileSystem(path)) return;
  told = true;
  NetworkDatabaseNotice()(path);
}

// An engine handle on an existing file, set to wait for other programs.
// `name` is the path, or the file's URI when `flags` hold SQLITE_OPEN_URI.
std::shared_ptr<Connection> Connect(const std::string& path, const std::string& name, int flags,
                                    const char* source) {
  // The notice follows a successful connect only; a connect that throws skips it.
  std::shared_ptr<Connection> conn = ConnectSqlite(path, name, flags, source);
  NoticeIfOnNetwork(path);
  return conn;
}

std::shared_ptr<Connection> Connect(const std::string& path, const char* source) {
  // Without SQLITE_OPEN_CREATE the engine opens only an existing file.
  return Connect(path, path, SQLITE_OPEN_READWRITE, source);
}

// A replacement for the access() check, set by SetFolderWritableProbeForTest; empty by default.
std::function<bool(const std::string&)>& FolderWritableProbe() {
  static std::function<bool(const std::string&)> probe;
  return probe;
}

bool FolderWritable(const std::string& folder) {
  if (FolderWritableProbe()) return FolderWritableProbe()(folder);
  // Write and search permission on the folder are what making files in it needs.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The engine's URI of a file, with the characters that mean something in
// a URI escaped so that any path names its own file.
std::string FileUri(const std::filesystem::path& absolute, const std::string& parameters) {
  std::string uri = "file://";
  for (char c : absolute.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?" + parameters;
}

// A write-ahead log beside the file that holds rows the file does not.
bool HoldsALog(const std::string& path) {
  struct stat st;
  // A missing log (stat fails) or an empty one holds nothing the file lacks.
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

void Exec(Connection& conn, const std::string& sql, const char* source) {
  // The text needs no translation, so the same text is both run and shown.
  Statement st(&conn, sql, sql, source);
  st.Run();
}

// The settings that let several programs use one file at once: readers do
// not block the writer and a write waits for another (busy timeout).
void ShareWithOtherPrograms(Connection& conn) {
  try {
    Exec(conn, "PRAGMA journal_mode=WAL", kDatabaseSource);
  } catch (const Failure&) {
    // A file that cannot be written (read-only medium) still reads; its
    // writes fail on their own with a clear message.
  }
  // Outside the try: a failure here ends the open.
  Exec(conn, "PRAGMA synchronous=NORMAL", kDatabaseSource);
}

[[noreturn]] void AlreadyExists(const std::string& path, const char* source) {
  throw Failure(err::kDbGeneric, source, "Database already exists: '" + path + "'.");
}

struct StoredQuery {
  std::string name;
  std::string sql;
  std::vector<std::string> parameters;
};

bool HasTable(Connection& conn, const std::string& name, std::string* type = nullptr) {
  // RelationType names the kind of relation (DeleteTable tests for "view"), or gives nothing for
  // an unknown name; views count as tables here.
  std::optional<std::string> found = conn.Open(kDatabaseSource).RelationType(name);
  if (!found) return false;
  if (type != nullptr) *type = *found;
  return true;
}

std::optional<StoredQuery> FindQuery(Connection& conn, const std::string& name) {
  // A database without the query table simply has no stored queries.
  if (!HasTable(conn, kQueryDefsTable)) return std::nullopt;
  // Names are compared without regard to case, as the table's key holds them.
  Statement st(&conn,
               std::string("SELECT \"Name\", \"SQL\", \"Parameters\" FROM \"") + kQueryDefsTable +
                   "\" WHERE lower(\"Name\") = lower(?)",
               "", kQueryDefSource);
  st.Bind(1, Value(name));
  // Only the first matching row is used.
  if (!st.Step()) return std::nullopt;
  EngineStatement& row = st.get();
  return StoredQuery{row.ColumnText(0), row.ColumnText(1), SplitParameters(row.ColumnText(2))};
}

}  // namespace

void SetNetworkDatabaseNotice(std::function<void(const std::string& path)> notice) {
  NetworkDatabaseNotice() = std::move(notice);
}

namespace {

std::string& ApplicationName() {
  // The default until SetServerApplicationName replaces it.
  static std::string name = "velmori";
  return name;
}

}  // namespace

void SetServerApplicationName(std::string name) { ApplicationName() = std::move(name); }
const std::string& ServerApplicationName() { return ApplicationName(); }

Database::Database(std::shared_ptr<Connection> conn, std::string path)
    : conn_(std::move(conn)), path_(std::move(path)) {}

// Other holders of conn_ (Transaction, ReadSnapshot, QueryDef, recordsets) may outlive this
// object; the connection is closed here all the same, which is why the Transaction and
// ReadSnapshot destructors test IsOpen.
Database::~Database() { conn_->Close(); }

namespace {

// What Open and OpenReadOnly ask of the file before the engine sees it.
void CheckDatabaseFile(const std::string& path) {
  // stat follows links, so a link to a regular file passes.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A missing file, or a path through something that is not a folder, gets the not-found
    // message; any other stat error carries strerror's text.
    if (errno == ENOENT || errno == ENOTDIR)
      throw Failure(err::kDbCannotOpen, kDatabaseSource, "Could not find file '" + path + "'.");
    throw Failure(err::kDbCannotOpen, kDatabaseSource,
                  "Cannot open '" + path + "': " + std::strerror(errno));
  }
  // Folders, devices and pipes are refused before the engine tries them.
  if (!S_ISREG(st.st_mode))
    throw Failure(err::kDbCannotOpen, kDatabaseSource, "'" + path + "' is not a file.");
  // The engine would take an empty file for an empty database; no program
  // of the system makes one, so it is a damaged or foreign file.
  if (st.st_size == 0)
    throw Failure(err::kDbNotDatabase, kDatabaseSource,
                  "Unrecognized database format '" + path + "'.");
}

// The engine reads the file lazily; a first look at its schema tells a
// database from any other file.
void ConfirmDatabase(Connection& conn, const std::string& path) {
  try {
    Exec(conn, "SELECT count(*) FROM sqlite_schema", kDatabaseSource);
  } catch (const Failure& f) {
    // Only the not-a-database number is reworded with the path; any other failure, such as a
    // locked file, passes on as thrown.
    if (f.number() == err::kDbNotDatabase)
      throw Failure(err::kDbNotDatabase, kDatabaseSource,
                    "Unrecognized database format '" + path + "'.");
    throw;
  }
}

}  // namespace

void SetFolderWritableProbeForTest(std::function<bool(const std::string& folder)> probe) {
  FolderWritableProbe() = std::move(probe);
}

std::unique_ptr<Database> Database::Open(const std::string& path) {
  // The order matters: the file is checked before the engine touches it and confirmed as a
  // database before the journal mode is changed on it.
  CheckDatabaseFile(path);
  std::shared_ptr<Connection> conn = Connect(path, kDatabaseSource);
  ConfirmDatabase(*conn, path);
  ShareWithOtherPrograms(*conn);
  return std::unique_ptr<Database>(new Database(std::move(conn), path));
}

std::unique_ptr<Database> Database::OpenReadOnly(const std::string& path) {
  CheckDatabaseFile(path);
  // Made absolute so the folder test and the URI work for a relative path: the parent_path of a
  // bare "a.db" would be empty.
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  std::shared_ptr<Connection> conn;
  if (FolderWritable(absolute.parent_path().string())) {
    // Shared as Open shares it, so that the last program to close the
    // file still takes the side files away.
    conn = Connect(path, kDatabaseSource);
  } else {
    // Reading a file in write-ahead mode takes side files beside it, which
    // this folder cannot take; the file alone then holds every row, unless
    // a log is already there.
    const char* parameters = HoldsALog(absolute.string()) ? "mode=ro" : "mode=ro&immutable=1";
    // The URI form carries the parameters; immutable=1 tells the engine the file cannot change, so
    // it takes no locks and makes no side files.
    conn = Connect(path, FileUri(absolute, parameters), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                   kDatabaseSource);
  }
  ConfirmDatabase(*conn, path);
  // Either branch ends read-only: query_only makes every write fail, including on the connection
  // opened read-write.
  Exec(*conn, "PRAGMA query_only = ON", kDatabaseSource);
  return std::unique_ptr<Database>(new Database(std::move(conn), path));
}

std::unique_ptr<Database> Database::OpenServer(const std::string& uri, const std::string& schema) {
  std::shared_ptr<Connection> conn = ConnectPostgres(uri, schema, kDatabaseSource);
  // The shown path is the Connection's own path, not the uri passed in.
  std::string shown = conn->path;
  return std::unique_ptr<Database>(new Database(std::move(conn), std::move(shown)));
}

std::unique_ptr<Database> Database::OpenServerDatabase(const std::string& uri) {
  // OpenServer with an empty schema.
  std::shared_ptr<Connection> conn = ConnectPostgres(uri, "", kDatabaseSource);
  std::string shown = conn->path;
  return std::unique_ptr<Database>(new Database(std::move(conn), std::move(shown)));
}

std::unique_ptr<Database> Database::Create(const std::string& path) {
  // The engine gives its journal and write-ahead log the file's mode.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kOwnFileMode);
  if (fd < 0) {
    if (errno == EEXIST) AlreadyExists(path, kDatabaseSource);
    // ENOENT here means a folder on the path is missing, so it gets the path-not-found number.
    throw Failure(errno == ENOENT ? err::kPathNotFound : err::kDbCannotOpen, kDatabaseSource,
                  "Cannot create '" + path + "': " + std::strerror(errno));
  }
  // The mode is set again on the descriptor because open's mode argument is narrowed by the
  // process umask; SetMode returns an errno value, 0 on success.
  const int mode_error = SetMode(fd, kOwnFileMode);
  ::close(fd);
  // The descriptor is already closed; a file whose mode could not be set is removed.
  if (mode_error != 0) {
    ::unlink(path.c_str());
    throw Failure(err::kDbCannotOpen, kDatabaseSource,
                  "Cannot create '" + path + "': " + std::strerror(mode_error));
  }
  // Any failure while setting up removes the new file, so a later Create of the same path does not
  // meet AlreadyExists.
  try {
    std::shared_ptr<Connection> conn = Connect(path, kDatabaseSource);
    // Written before the journal becomes a write-ahead log, so the file
    // holds a whole database from the start.
    Exec(*conn, conn->engine->QueryDefsDdl(), kDatabaseSource);
    ShareWithOtherPrograms(*conn);
    // The query table exists and WAL is set before any caller gets the Database.
    return std::unique_ptr<Database>(new Database(std::move(conn), path));
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

std::unique_ptr<Recordset> Database::OpenRecordset(const std::string& source, RecordsetType type,
                                                   const std::vector<Value>& params) {
  conn_->Open(kDatabaseSource);
  OpenRequest request;
  request.shown = source;
  request.type = type;
  request.positional = params;
  std::string trimmed = Trim(source);
  // Text that starts with the word SELECT or WITH is run as given with the positional params;
  // anything else is a table or stored query name, perhaps in brackets. "  select * from t" is
  // SQL, "Selection" is a name.
  if (StartsWithWord(trimmed, "SELECT") || StartsWithWord(trimmed, "WITH")) {
    request.statement = source;
    return Recordset::Open(conn_, request);
  }
  std::string name = Unbracket(trimmed);
  // Tables and views are tried before stored queries, so a query with a table's name cannot be
  // opened this way.
  if (HasTable(*conn_, name)) {
    request.statement = "SELECT * FROM " + QuoteName(name);
  } else if (std::optional<StoredQuery> query = FindQuery(*conn_, name)) {
    request.statement = query->sql;
    // The stored names go along with only positional params here; named values come through
    // QueryDef::SetParameter.
    request.parameter_names = query->parameters;
  } else {
    throw Failure(err::kDbTableNotFound, kDatabaseSource,
                  "Cannot find the input table or query '" + name + "'. (" + path_ + ")");
  }
  return Recordset::Open(conn_, request);
}

QueryDef Database::GetQueryDef(const std::string& name) {
  conn_->Open(kDatabaseSource);
  std::optional<StoredQuery> query = FindQuery(*conn_, name);
  if (!query)
    throw Failure(err::kDbItemNotFound, kDatabaseSource,
                  "Item not found in this collection. (query '" + name + "' in " + path_ + ")");
  return QueryDef(conn_, query->name, query->sql, query->parameters);
}

void Database::Execute(const std::string& statement, const std::vector<Value>& params) {
  // Any statement may add, drop or alter tables, so the cached table information is dropped first.
  conn_->tables.clear();  // the statement may change a table's shape
  // Translate gives the engine's SQL and the argument list BindArgs fills from params; the
  // original statement stays the text shown in errors.
  TranslatedSql t = Translate(*conn_, statement, {}, kDatabaseSource);
  Statement st(conn_.get(), t.sql, statement, kDatabaseSource);
  st.BindArgs(t.args, params, {});
  st.Run();
}

void Database::CreateTable(const std::string& name, const std::vector<FieldDef>& fields) {
  // Refused here so no "CREATE TABLE x ()" reaches the engine.
  if (name.empty() || fields.empty())
    throw Failure(err::kDbSyntax, kDatabaseSource,
                  "A table needs a name and at least one field. ('" + name + "' in " + path_ + ")");
  std::string sql = "CREATE TABLE " + QuoteName(name) + " (";
  for (size_t k = 0; k < fields.size(); ++k) {
    const FieldDef& f = fields[k];
    // Names go through QuoteName but the type is pasted into the SQL as written, so only letters,
    // digits, spaces, parentheses, commas and underscores are accepted: "TEXT(50)" passes, "TEXT);
    // DROP" fails on its ';'.
    for (char c : f.type) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '(' || c == ')' ||
            c == ',' || c == '_'))
        throw Failure(err::kDbSyntax, kDatabaseSource,
                      "Invalid field type '" + f.type + "' for '" + f.name + "' of table '" + name +
                          "'. (" + path_ + ")");
    }
    // E.g. fields {ID, INTEGER, not null} and {Name, TEXT} give "ID INTEGER NOT NULL, Name TEXT",
    // each name passed through QuoteName.
    sql += (k > 0 ? ", " : "") + QuoteName(f.name) + " " + f.type;
    if (f.not_null) sql += " NOT NULL";
  }
  sql += ")";
  conn_->tables.clear();
  Exec(*conn_, sql, kDatabaseSource);
}

void Database::CreateIndex(const std::string& table, const std::string& index_name,
                           const std::vector<std::string>& fields, bool unique, bool primary) {
  if (fields.empty())
    throw Failure(
        err::kDbSyntax, kDatabaseSource,
        "Index '" + index_name + "' of table '" + table + "' has no field. (" + path_ + ")");
  // The engine keeps index and table names in one namespace, so the index
  // carries its table's name in front ("D_5DAT.D_5DAT").
  std::string sql = std::string("CREATE ") + (unique || primary ? "UNIQUE " : "") + "INDEX " +
                    QuoteName(table + "." + index_name) + " ON " + QuoteName(table) + " (";
  for (size_t k = 0; k < fields.size(); ++k) sql += (k > 0 ? ", " : "") + QuoteName(fields[k]);
  sql += ")";
  conn_->tables.clear();
  Exec(*conn_, sql, kDatabaseSource);
}

void Database::DeleteTable(const std::string& name) {
  conn_->Open(kDatabaseSource);
  std::string type;
  // type receives the relation kind so the right DROP can be chosen.
  if (!HasTable(*conn_, name, &type))
    throw Failure(err::kDbItemNotFound, kDatabaseSource,
                  "Item not found in this collection. (table '" + name + "' in " + path_ + ")");
  conn_->tables.clear();
  // A view needs DROP VIEW; any other kind is dropped as a table.
  Exec(*conn_, (type == "view" ? "DROP VIEW " : "DROP TABLE ") + QuoteName(name), kDatabaseSource);
}

bool Database::TableExists(const std::string& name) {
  conn_->Open(kDatabaseSource);
  return HasTable(*conn_, name);
}

void Database::CreateQueryDef(const std::string& name, const std::string& sql,
                              const std::vector<std::string>& parameters) {
  std::string list;
  for (const std::string& p : parameters) {
    // Names are stored joined by commas and read back by SplitParameters, which splits on commas
    // and trims, so an empty name, one with outer blanks or a comma could not come back as given;
    // brackets are refused as well.
    if (Trim(p) != p || p.empty() || p.find_first_of(",[]") != std::string::npos)
      throw Failure(err::kDbSyntax, kQueryDefSource,
                    "Invalid parameter name '" + p + "' of query '" + name + "'. (" + path_ + ")");
    list += (list.empty() ? "" : ",") + p;
  }
  // Prepared once here so a query that cannot run fails when it is stored,
  // not when a report needs it.
  TranslatedSql t = Translate(*conn_, sql, parameters, kQueryDefSource);
  { Statement check(conn_.get(), t.sql, sql, kQueryDefSource); }
  // Run on every store, so the DDL must succeed when the table already exists.
  Exec(*conn_, conn_->engine->QueryDefsDdl(), kQueryDefSource);
  // list is the names joined by commas, so {"From", "To"} is stored as "From,To".
  conn_->engine->StoreQueryDef(name, sql, list, kQueryDefSource);
}

std::vector<std::string> Database::ServerContents() {
  conn_->Open(kDatabaseSource);
  // ServerOf is given the reason it reports when the engine is no server.
  return ServerOf(*conn_->engine, kNoSchemas, kDatabaseSource).ServerContents(kDatabaseSource);
}

std::vector<std::string> Database::LackingRights(const std::vector<std::string>& tables) {
  conn_->Open(kDatabaseSource);
  std::vector<std::string> with_queries = tables;
  // The query table is added to the list checked, since every program reads it.
  with_queries.push_back(kQueryDefsTable);  // every program reads its stored queries
  return ServerOf(*conn_->engine, "a database file has no roles", kDatabaseSource)
      .LackingRights(with_queries, kDatabaseSource);
}

void Database::CreateServerSchema(const std::string& schema) {
  conn_->Open(kDatabaseSource);
  conn_->tables.clear();
  // Cached tables and statements are dropped before switching.
  conn_->statements.clear();  // they name the tables of the schema in use
  ServerOf(*conn_->engine, kNoSchemas, kDatabaseSource).CreateSchema(schema, kDatabaseSource);
  // path_ follows the connection's path, which names the schema now in use.
  path_ = conn_->path;
}

void Database::UseSchema(const std::string& schema) {
  conn_->Open(kDatabaseSource);
  conn_->tables.clear();
  // As in CreateServerSchema, caches from the previous schema are dropped first.
  conn_->statements.clear();
  ServerOf(*conn_->engine, kNoSchemas, kDatabaseSource).UseSchema(schema, kDatabaseSource);
  path_ = conn_->path;
}

std::vector<std::string> Database::QueryDefNames() {
  conn_->Open(kDatabaseSource);
  std::vector<std::string> names;
  // No query table means an empty list rather than an error.
  if (!HasTable(*conn_, kQueryDefsTable)) return names;
  Statement st(conn_.get(),
               std::string("SELECT \"Name\" FROM \"") + kQueryDefsTable + "\" ORDER BY \"Name\"",
               "", kQueryDefSource);
  while (st.Step()) names.push_back(st.get().ColumnText(0));
  return names;
}

void Database::Close() { conn_->Close(); }

void Database::CompactTables(const std::vector<std::string>& tables,
                             std::optional<std::chrono::milliseconds> wait) {
  // The Engine from Open goes straight to ServerOf; on a file the given reason is the failure.
  ServerOf(conn_->Open(kDatabaseSource), "a database file is compacted whole", kDatabaseSource)
      .CompactTables(tables, wait, kDatabaseSource);
}

std::string Database::RowidColumn() const { return conn_->Open(kDatabaseSource).RowidColumn(); }

Transaction::Transaction(Database& db, WriteLock lock) : conn_(db.conn_) {
  Engine& engine = conn_->Open(kDatabaseSource);
  // The engine's own state is checked, so a second Transaction on the same connection throws
  // before it begins anything.
  if (engine.InTransaction())
    throw Failure(err::kDbGeneric, kDatabaseSource,
                  "A transaction is already open on " + conn_->path + ".");
  // kRows begins a row-level write; any other lock begins a write on the whole database.
  if (lock == WriteLock::kRows) {
    engine.BeginRowWrite(kDatabaseSource);
  } else {
    engine.BeginWrite(kDatabaseSource);
  }
  // Set only after the begin succeeds, so a failed begin leaves the destructor nothing to roll
  // back.
  open_ = true;
}

// Leaving scope without Commit rolls back.
Transaction::~Transaction() {
  // A closed database has already dropped what was not committed.
  if (open_ && conn_->IsOpen()) conn_->engine->Rollback();
}

void Transaction::Commit() {
  if (!open_)
    throw Failure(err::kDbGeneric, kDatabaseSource,
                  "The transaction on " + conn_->path + " has already ended.");
  // open_ stays true if Commit throws, so the destructor then rolls back.
  conn_->Open(kDatabaseSource).Commit(kDatabaseSource);
  open_ = false;
}

void Transaction::SendWrites() {
  // After Commit or a failed begin this does nothing.
  if (open_) conn_->Open(kDatabaseSource).SendWrites(kDatabaseSource);
}

ReadSnapshot::ReadSnapshot(Database& db) : conn_(db.conn_) {
  Engine& engine = conn_->Open(kDatabaseSource);
  // A snapshot cannot start inside an open transaction, for the same reason as Transaction.
  if (engine.InTransaction())
    throw Failure(err::kDbGeneric, kDatabaseSource,
                  "A transaction is already open on " + conn_->path + ".");
  engine.BeginSnapshot(kDatabaseSource);
}

ReadSnapshot::~ReadSnapshot() {
  // A snapshot writes nothing, so rolling back is how it ends.
  if (conn_->IsOpen()) conn_->engine->Rollback();
}

QueryDef::QueryDef(std::shared_ptr<Connection> conn, std::string name, std::string sql,
                   std::vector<std::string> parameter_names)
    : conn_(std::move(conn)),
      name_(std::move(name)),
      sql_(std::move(sql)),
      parameter_names_(std::move(parameter_names)) {}

// Only declared names are accepted, matched through FoldName; a name set twice keeps the new
// value, stored under the declared spelling. Declared "StartDate" with SetParameter("startdate",
// x) stores ("StartDate", x).
void QueryDef::SetParameter(const std::string& name, Value v) {
  for (const std::string& p : parameter_names_) {
    if (FoldName(p) != FoldName(name)) continue;
    for (auto& [set_name, value] : params_) {
      if (FoldName(set_name) == FoldName(name)) {
        value = std::move(v);
        return;
      }
    }
    params_.emplace_back(p, std::move(v));
    return;
  }
  // An undeclared name throws and leaves the values already set unchanged.
  throw Failure(err::kDbItemNotFound, kQueryDefSource,
                "Item not found in this collection. (parameter '" + name + "' of query '" + name_ +
                    "' in " + conn_->path + ")");
}

std::unique_ptr<Recordset> QueryDef::OpenRecordset(RecordsetType type) {
  OpenRequest request;
  request.shown = name_;
  request.statement = sql_;
  request.parameter_names = parameter_names_;
  // Only values set through SetParameter are in named; declared names never set are left to
  // Recordset::Open.
  request.named = params_;
  request.type = type;
  return Recordset::Open(conn_, request);
}

}  // namespace velmori::db
