#ifndef VELMORI_PLATFORM_DB_H_
#define VELMORI_PLATFORM_DB_H_

// The database layer: the record-set model the programs are written
// against (open a database, dynaset and snapshot record sets, find first,
// add/edit/update/delete, execute, stored queries with a parameter), over
// SQLite files that keep the names the installation has always used
// (Velmori.mdb, LXData.mdb), or over a schema of a PostgreSQL server.
//
// Statements may use the forms the programs have always used: [bracketed]
// names and #date-time# literals. Both are translated here, and date-times
// are bound as values, never spliced into SQL text. Every failure is a
// velmori::Failure with the engine's error number and the file it concerns.
//
// Several programs may have one database open at once: a write waits for
// another program's write to finish (up to a minute) instead of failing.
// Each Update and Execute is its own write, unless a Transaction binds
// several into one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/db/db_value.h"
#include "platform/text/datetime.h"

namespace velmori::db {

struct Connection;
struct DatabaseAccess;
struct OpenRequest;

// An open set of rows, walked in its order. The rows are read when the set
// is opened; a dynaset writes through to its table (a table name or a
// SELECT over one table) and keeps its own copy of what it wrote. A dynaset
// over anything else (a join, a view) can be read but not written.
class Recordset {
 public:
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Past the last row / before the first; both hold for a set without rows.
  bool Eof() const;
  bool Bof() const;
  // Moving to the first or last row of a set without rows fails with
  // err::kDbNoCurrentRecord (3021, "No current record."); so does MoveNext
  // at the end. A move discards a pending AddNew or Edit.
  void MoveFirst();
  void MoveNext();
  // Back one row; from the first row to before it, where Bof() holds and
  // there is no current row. Before the first row it fails like MoveNext
  // at the end.
  void MovePrevious();
  void MoveLast();
  // The number of rows; only zero or not-zero is meaningful to callers.
  int64_t RecordCount() const;

  // The criterion is one or more "FIELD = value" joined by AND, where the
  // value is a number, a 'text' (quotes doubled inside) or a #date-time#;
  // field names may be [bracketed]. The first such row becomes current;
  // NoMatch() tells that none does, and there is then no current row
  // (reading a field fails with err::kDbNoCurrentRecord) until the next
  // move or find. A criterion of any other shape fails with err::kDbSyntax.
  void FindFirst(const std::string& criterion);
  // The same for one field compared with a value as it is: for texts that
  // may hold any character. A whole number is found by its value, however
  // the field stores it.
  void FindFirst(const std::string& field, const Value& value);
  void FindFirst(int field_index, const Value& value);
  bool NoMatch() const { return no_match_; }

  // Fields of the current row (or of the pending row between AddNew/Edit and
  // Update). Names are compared without regard to case. Reading a field with
  // no current row fails with err::kDbNoCurrentRecord (3021); an unknown
  // field name with err::kDbItemNotFound (3265, "Item not found in this
  // collection."). Setting a field without AddNew or Edit fails with
  // err::kDbUpdateWithoutAddNew (3020). A value is converted to the
  // column's type as the table declares it (a number into a text column is
  // stored as its text; a text that is no number into a number column fails
  // with err::kTypeMismatch).
  Value Field(const std::string& name) const;
  void SetField(const std::string& name, Value v);
  int FieldCount() const;
  // The number of a field (from 0, in the set's order), so that a loop over
  // many rows names it once; unknown names fail with err::kDbItemNotFound.
  // Field and SetField take it as they take the name; Field by number
  // gives the value in place, good until the set is next changed or moved.
  int FieldIndex(const std::string& name) const;
  const Value& Field(int index) const;
  void SetField(int index, Value v);

  // At most one row is pending at a time. Edit starts from the row as the
  // table holds it, so it sees what other programs stored since the set was
  // opened: it reads the row afresh, unless a transaction is open and
  // nothing but the set itself has changed the database since the set was
  // read. Update writes only the fields that were set; the added or
  // edited row is then the current one. An added row whose unique key meets
  // a row another program stored since the set was read (two programs
  // adding the same row at the same moment) becomes an edit of that row;
  // meeting a row the set itself holds fails. In a transaction that locks
  // rows (WriteLock::kRows) on a server, an added row that sets every field
  // of the set goes to the server with the transaction's commit or next
  // statement, as the writes of rows read again do; one that fails there
  // fails that exchange, and the transaction is left to be undone.
  void AddNew();
  void Edit();
  void Update();
  // Update, with `before_write` called on the pending row first, inside
  // one write lock: its fields that were not set since AddNew or Edit show
  // what the table holds at that moment (another program's writes since
  // Edit, or the row another program added meanwhile, included), and
  // fields the step sets are stored too. So a field worked out from the
  // whole row, such as a total of its cells, covers every cell stored. The
  // row is read again unless Edit read it (or knew it current) in the same
  // transaction: within one, no other program can change it. Other
  // programs' writes wait meanwhile: the step must be quick.
  void Update(const std::function<void(Recordset&)>& before_write);
  void CancelUpdate();
  // Reads again, with one statement, the rows of the set whose field holds
  // one of `values`, as the table holds them: the rows a group of writes is
  // about to edit. In a transaction that locks rows (Transaction with
  // WriteLock::kRows on a server) they are locked as they are read; an Edit
  // of one of them in the same transaction then reads nothing, and its
  // Update goes to the server with the transaction's commit or next
  // statement. Rows nothing can have changed since the set read them are
  // not read. Discards a pending AddNew or Edit.
  void ReadAgain(int field_index, const std::vector<Value>& values);
  // Whether a row is pending: AddNew or Edit since the last Update,
  // CancelUpdate or move (DAO's EditMode other than none). An Edit or
  // Update that fails and leaves no row pending is remembered until the
  // next move, AddNew or Edit: Update, SetField and CancelUpdate then fail
  // with that failure, not with err::kDbUpdateWithoutAddNew, so its cause
  // is the one reported.
  bool EditPending() const;
  // Deletes the current row; it stays current, unreadable, until a move.
  void Delete();

  void Close();

 private:
  friend class Database;
  friend class QueryDef;
  struct Impl;
  explicit Recordset(std::unique_ptr<Impl> impl);
  static std::unique_ptr<Recordset> Open(const std::shared_ptr<Connection>& conn,
                                         const OpenRequest& request);
  void FindFirstAll(const std::vector<std::pair<std::string, Value>>& equalities);
  std::unique_ptr<Impl> impl_;
  bool no_match_ = false;
};

// A stored query of the database, with named parameters.
class QueryDef {
 public:
  const std::string& name() const { return name_; }
  const std::string& sql() const { return sql_; }
  const std::vector<std::string>& parameters() const { return parameter_names_; }

  // The name must be one of the query's parameters (3265 otherwise).
  void SetParameter(const std::string& name, Value v);
  // Fails when a parameter of the query has not been set.
  std::unique_ptr<Recordset> OpenRecordset(RecordsetType type = RecordsetType::kSnapshot);

 private:
  friend class Database;
  QueryDef(std::shared_ptr<Connection> conn, std::string name, std::string sql,
           std::vector<std::string> parameter_names);
  std::shared_ptr<Connection> conn_;
  std::string name_;
  std::string sql_;
  std::vector<std::string> parameter_names_;
  std::vector<std::pair<std::string, Value>> params_;
};

// One column of a table made by CreateTable.
struct FieldDef {
  std::string name;
  std::string type;  // "TEXT", "INTEGER", "REAL", "DATETIME"
  bool not_null = false;
};

// Told once per process, with the file's path, when a database that lies
// on a network file system is opened: the engine's write-ahead log is safe
// among the processes of one host only, so the programs log the fact.
void SetNetworkDatabaseNotice(std::function<void(const std::string& path)> notice);

// The name the program gives a database server for each connection it
// makes from now on (its application_name, unless the URI names one), so
// that an operator can tell the programs' connections apart. "velmori"
// until a program names itself. Printable ASCII only: the server shows any
// other byte as '?'.
void SetServerApplicationName(std::string name);

// Makes OpenReadOnly ask `probe` whether a folder can be written, in place
// of the file system (which lets the superuser write into any folder); an
// empty function asks the file system again.
void SetFolderWritableProbeForTest(std::function<bool(const std::string& folder)> probe);

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing database file, shared, for reading and writing.
  // A missing file (or a folder) fails with err::kDbCannotOpen (3024), a
  // file that is no database with err::kDbNotDatabase (3343).
  static std::unique_ptr<Database> Open(const std::string& path);
  // Opens an existing database file for reading only: a write through it
  // fails. Where the file's folder can be written it is shared as Open
  // shares it. Where it cannot, the side files of the write-ahead log
  // cannot be made either, so the file is read as it stands, without them
  // and without locks, as a file nobody changes meanwhile; a log that
  // already lies beside it holds rows the file does not, and is read
  // through the side files that are there. Fails as Open does.
  static std::unique_ptr<Database> OpenReadOnly(const std::string& path);
  // Opens `schema` of the PostgreSQL database `uri` names (libpq's
  // postgresql:// URI, its parameters such as sslmode and connect_timeout
  // included). Tables there have a hidden key of their own that no set
  // shows as a field; names match without regard to case (the server's
  // names are in lower case). A server that cannot be reached within the
  // connect timeout (10 s unless the URI says otherwise), refuses, or has
  // no such schema fails with err::kDbCannotOpen (3024); a connection lost
  // later fails the statement in hand. No failure names the URI's password.
  static std::unique_ptr<Database> OpenServer(const std::string& uri, const std::string& schema);
  // The PostgreSQL database `uri` names as a whole, with no schema in use:
  // for making an installation's schemas in it (CreateServerSchema).
  static std::unique_ptr<Database> OpenServerDatabase(const std::string& uri);
  // Makes a new, empty database file; fails if the file exists.
  static std::unique_ptr<Database> Create(const std::string& path);

  const std::string& path() const { return path_; }
  // source: a table name, a stored query name, or a SELECT statement.
  // params bind "?" placeholders of a statement, in order. A stored query
  // with parameters is opened through GetQueryDef.
  std::unique_ptr<Recordset> OpenRecordset(const std::string& source,
                                           RecordsetType type = RecordsetType::kDynaset,
                                           const std::vector<Value>& params = {});
  // Unknown names fail with err::kDbItemNotFound (3265).
  QueryDef GetQueryDef(const std::string& name);

  // Runs a statement that returns no rows (DELETE, UPDATE, INSERT, DDL).
  void Execute(const std::string& statement, const std::vector<Value>& params = {});

  // Schema operations. Index names belong to their table (two tables may
  // each have an index of the same name).
  void CreateTable(const std::string& name, const std::vector<FieldDef>& fields);
  // A primary index is a unique index: the engine cannot add a primary key
  // to a table that exists, and uniqueness is what the programs rely on.
  void CreateIndex(const std::string& table, const std::string& index_name,
                   const std::vector<std::string>& fields, bool unique, bool primary = false);
  void DeleteTable(const std::string& name);  // unknown: err::kDbItemNotFound
  bool TableExists(const std::string& name);
  // Stores or replaces a stored query. Its SQL may name parameters as
  // [Name]; those listed in parameters are bound by QueryDef::SetParameter.
  void CreateQueryDef(const std::string& name, const std::string& sql,
                      const std::vector<std::string>& parameters = {});
  std::vector<std::string> QueryDefNames();

  // A server's database only: a file fails with err::kInvalidProcedureCall
  // (5), as it does in the other server-only operations below. What the
  // database holds besides the server's own schemas and "public": its
  // schemas by name, and every table and view as "schema.table",
  // "public"'s included.
  std::vector<std::string> ServerContents();
  // A server's database only: of `tables` of the schema in use and its
  // stored queries' table, what the connection's role may not do that the
  // programs do (read, add, change, delete rows, and use the schema and the
  // tables' key counters), one line per table: "NAME: INSERT, DELETE".
  // Empty when it may do all.
  std::vector<std::string> LackingRights(const std::vector<std::string>& tables);
  // Makes `schema`, with its stored queries' table as a new file has it,
  // and works on it from now on; fails when it exists. In the transaction
  // in hand if one is open, so schemas made together go together.
  void CreateServerSchema(const std::string& schema);
  // Works on `schema` of the same database from now on, in the
  // transaction in hand if one is open. Record sets open on the schema
  // before go on reading what they read.
  void UseSchema(const std::string& schema);

  // Record sets and query definitions opened on the database fail once it
  // is closed.
  void Close();

  // A server's database only (a file fails with err::kInvalidProcedureCall):
  // the tables of the schema in use compacted and their statistics renewed
  // (VACUUM (ANALYZE)), one after the other, outside any transaction, while
  // other programs go on reading and writing them. A lock another session
  // holds on a table (schema work) is waited for up to `wait` (none: as
  // long as any write of the layer waits), then the compaction fails with
  // err::kDbLocked; the tables before it stay compacted, no row changes.
  void CompactTables(const std::vector<std::string>& tables,
                     std::optional<std::chrono::milliseconds> wait = std::nullopt);

  // The engine's own key of every row of a table, never a field, in the
  // order rows were added ("_rowid_" in a file): for a statement that
  // orders by it and a reader that walks a table in pieces.
  std::string RowidColumn() const;

 private:
  friend struct DatabaseAccess;
  friend class Transaction;
  friend class ReadSnapshot;
  Database(std::shared_ptr<Connection> conn, std::string path);
  std::shared_ptr<Connection> conn_;
  std::string path_;
};

// Writes that stand or fall together: what is done on the database between
// the making of a Transaction and its Commit() is kept as one, tables made
// or deleted included; when the object goes without Commit (a failure on
// the way), none of it is kept. The write lock is taken at once, waiting
// for another program's write as any write does, and held to the end, so
// no other program writes in between. Record-set updates made meanwhile
// join it. A second Transaction on a database that has one open fails.
//
// With WriteLock::kRows a server's schema is not locked as a whole: each
// row the transaction reads for a write (Edit, Recordset::ReadAgain) is
// locked as it is read, and other programs go on with other rows
// meanwhile. A file has one write lock only, taken at once either way.
enum class WriteLock { kDatabase, kRows };

class Transaction {
 public:
  explicit Transaction(Database& db, WriteLock lock = WriteLock::kDatabase);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();
  // Sends the writes a server has been given with the commit to come
  // (Recordset::ReadAgain), so that one that fails fails here, before
  // another database's commit that must not outlive it.
  void SendWrites();

 private:
  std::shared_ptr<Connection> conn_;
  bool open_ = false;
};

// Reads that see one moment: what is read through the database from the
// making of a ReadSnapshot to its end shows it as it stood at the first
// read, whatever other programs commit meanwhile; on a server, every schema
// of the database alike (UseSchema moves between them within it). It
// writes nothing and holds back no writer. A transaction already open on
// the database fails it.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Database& db);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  std::shared_ptr<Connection> conn_;
};

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_H_
