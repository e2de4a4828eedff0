// Record sets: rows read once when the set is opened (so no statement and
// no read lock stays open while a program works through them), written
// back row by row through the base table's rowid.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_connection.h"
#include "platform/db/sql_translate.h"
#include "platform/text/same_name.h"

namespace velmori::db {
namespace {

// The key under which FindFirst finds a value: numbers compare by value
// whatever their storage, texts exactly, date-times by instant. Null is
// equal to nothing.
std::optional<std::string> MatchKey(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  if (v.IsInteger()) return "n" + std::to_string(v.AsInteger());
  if (v.IsDouble()) {
    double d = v.AsDouble();
    if (d == d && d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d)))
      return "n" + std::to_string(static_cast<int64_t>(d));
    char buf[40];
    std::snprintf(buf, sizeof buf, "d%.17g", d);
    return std::string(buf);
  }
  if (v.IsDateTime()) return "D" + std::to_string(v.AsDateTime().seconds);
  return "t" + v.AsText();
}

// A whole number as FindFirst compares it (MatchKey's "n" keys): found
// through an index by value, without making a key text.
std::optional<int64_t> WholeKey(const Value& v) {
  if (v.IsInteger()) return v.AsInteger();
  if (v.IsDouble()) {
    const double d = v.AsDouble();
    if (d == d && d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d)))
      return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

bool SameKey(const Value& a, const Value& b) {
  const std::optional<int64_t> wa = WholeKey(a), wb = WholeKey(b);
  if (wa || wb) return wa == wb;
  return MatchKey(a) == MatchKey(b);
}

// Whether FindFirst takes `cell` as equal to `wanted`.
bool Matches(const Value& cell, const Value& wanted) {
  return !wanted.IsNull() && !cell.IsNull() && SameKey(cell, wanted);
}

// The write lock of the database, taken at once (waiting for another
// program's write as any write does) and held until Commit; a transaction
// the connection already has open is joined, not nested.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection* conn) : conn_(conn) {
    Engine& engine = conn->Open(kRecordsetSource);
    if (engine.InTransaction()) return;
    engine.BeginWrite(kRecordsetSource);
    open_ = true;
  }
  ~WriteTransaction() {
    if (open_ && conn_->IsOpen()) conn_->engine->Rollback();
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void Commit() {
    if (!open_) return;
    conn_->Open(kRecordsetSource).Commit(kRecordsetSource);
    open_ = false;
  }

 private:
  Connection* conn_;
  bool open_ = false;
};

}  // namespace

struct ColumnInfo {
  std::string name;
  std::string table;   // the table the column comes from; "" for expressions
  std::string origin;  // its name in that table
  Affinity affinity = Affinity::kNone;
  bool writable = false;  // a column of the base table, written through the set
};

struct Recordset::Impl {
  enum class Pending { kNone, kAdd, kEdit };
  using Row = std::vector<Value>;

  // FindFirst's index of one column: per value the first and last row
  // that holds it, and per row the next one with the same value, so that a
  // column of distinct values (a key) costs one entry per row and no list
  // of its own. Positions ascend along a chain because rows are only ever
  // appended.
  struct Index {
    struct Chain {
      int64_t first;
      int64_t last;
      int64_t rows = 1;
    };
    std::unordered_map<int64_t, Chain> whole;      // by WholeKey
    std::unordered_map<std::string, Chain> other;  // by MatchKey
    std::vector<int64_t> next;                     // by position; -1 ends a chain

    void Add(const Value& v, int64_t p) {
      if (static_cast<int64_t>(next.size()) <= p) next.resize(p + 1, -1);
      if (std::optional<int64_t> w = WholeKey(v)) {
        Append(whole.try_emplace(*w, Chain{p, p}), p);
      } else if (std::optional<std::string> key = MatchKey(v)) {
        Append(other.try_emplace(std::move(*key), Chain{p, p}), p);
      }
    }
    // The first row that holds the value; -1 when none does.
    int64_t First(const Value& v) const {
      if (std::optional<int64_t> w = WholeKey(v)) {
        auto it = whole.find(*w);
        return it == whole.end() ? -1 : it->second.first;
      }
      std::optional<std::string> key = MatchKey(v);
      if (!key) return -1;
      auto it = other.find(*key);
      return it == other.end() ? -1 : it->second.first;
    }
    // The next row after p with the same value; -1 after the last.
    int64_t Next(int64_t p) const { return next[p]; }
    // How many rows hold the value, deleted ones included.
    int64_t Rows(const Value& v) const {
      if (std::optional<int64_t> w = WholeKey(v)) {
        auto it = whole.find(*w);
        return it == whole.end() ? 0 : it->second.rows;
      }
      std::optional<std::string> key = MatchKey(v);
      if (!key) return 0;
      auto it = other.find(*key);
      return it == other.end() ? 0 : it->second.rows;
    }

   private:
    template <typename Entry>
    void Append(const std::pair<Entry, bool>& emplaced, int64_t p) {
      if (emplaced.second) return;  // the value's first row
      Chain& chain = emplaced.first->second;
      next[chain.last] = p;
      chain.last = p;
      ++chain.rows;
    }
  };

  std::shared_ptr<Connection> conn;  // dynasets only
  std::string path;
  RecordsetType type = RecordsetType::kDynaset;
  std::string shown;
  std::string base;  // the table written to; empty when the set is read-only
  std::vector<ColumnInfo> cols;
  int width = 0;  // cols.size()
  // Callers name fields as the table spells them; finding those without
  // folding keeps field access off the profile of a pass.
  std::unordered_map<std::string, int> by_exact_name;
  // By folded name and folded "table.column": made when a name is first
  // not found as it is spelt (a set opened for one tag's row seldom needs it).
  mutable std::unordered_map<std::string, int> by_name;
  mutable bool by_name_made = false;

  std::vector<Row> rows;
  // A row added with an insert put off (InsertLater) has a placeholder
  // below 0 until the insert is sent and its rowid comes back.
  std::vector<int64_t> rowids;
  int64_t placeholders = 0;  // made so far
  int64_t unresolved = 0;    // rows still holding one
  // Lets an answer of the engine find the set, or know it gone.
  std::shared_ptr<Impl*> self;
  std::vector<char> deleted;
  int64_t live = 0;
  int64_t pos = 0;          // -1 before the first row, size() past the last
  bool no_current = false;  // after a FindFirst without match
  bool closed = false;

  Pending pending = Pending::kNone;
  // The failure of an Edit or Update that left no row pending, kept until
  // the next move, AddNew or Edit. An Update, SetField or CancelUpdate meant
  // for that row reports it rather than finding nothing pending: when a
  // caller's handler goes on to store the row anyway, the failure it ends
  // with names the cause, not the empty edit (3020) that followed from it.
  std::optional<Failure> failed_edit;

  void SetPending(Pending p) {
    pending = p;
    failed_edit.reset();
  }
  // Leaves no row pending because of `failure`, and throws it.
  [[noreturn]] void FailPending(Failure failure) {
    pending = Pending::kNone;
    failed_edit = failure;
    throw failure;
  }
  // The pending row. After AddNew, and once an Update step has taken in
  // the row as stored, it holds every field (buffer_whole); after Edit only
  // the fields set, the others being those of the row edited, which stays
  // as it is until the Update: an edit of a few fields copies no row.
  Row buffer;
  bool buffer_whole = false;
  std::vector<char> changed;         // by column: set since AddNew or Edit
  std::vector<int> changed_columns;  // the same as a list
  int64_t edit_pos = 0;

  // While the database's mark is this one, every row of the set is what
  // the table holds: the set was read then and has written its own changes
  // since. Only a transaction can tell (Connection::MarkInTransaction).
  std::optional<ChangeMark> mark;
  // The mark just after Edit read the pending row afresh in a transaction.
  std::optional<ChangeMark> edit_read_mark;
  // LockMark() just after Edit read the pending row with the engine's row
  // lock.
  std::optional<ChangeMark> edit_lock_mark;
  // Rows ReadAgain read in a transaction, by position: what the table holds
  // while FreshMark() stays fresh_mark (the set's own writes move it along).
  std::optional<ChangeMark> fresh_mark;
  std::vector<char> fresh;

  std::unordered_map<int, Index> indexes;  // by column, built when first needed
  std::unordered_map<int64_t, int64_t> pos_of_rowid;
  bool pos_of_rowid_built = false;
  std::optional<std::vector<std::vector<std::string>>> unique_keys;
  std::vector<int> base_column_of;  // per column: its place in "SELECT *" of base
  // One UPDATE per shape of columns the set writes.
  std::map<std::vector<int>, std::unique_ptr<PreparedStatement>> updates;

  ~Impl() {
    if (self) *self = nullptr;
  }

  int64_t size() const { return static_cast<int64_t>(rows.size()); }

  // The rowid of row p, for a statement about it: an insert of it still
  // put off is sent first. A placeholder left after that belongs to a
  // row whose transaction was undone, which no statement finds.
  int64_t RowidAt(int64_t p) {
    if (rowids[p] < 0 && unresolved > 0) conn->Open(kRecordsetSource).SendWrites(kRecordsetSource);
    return rowids[p];
  }
  void ResolveRowids() {
    if (unresolved > 0) conn->Open(kRecordsetSource).SendWrites(kRecordsetSource);
  }

  std::string Where() const { return "record set '" + shown + "' in " + path; }

  // The name of the base table's rowid in statements.
  std::string Rowid() const { return conn->engine->RowidColumn(); }

  // How a write of the set is named in its failures: the statement that
  // failed and the set it wrote for.
  std::string For(const std::string& sql) const { return sql + "' for record set '" + shown; }

  // The checks below run for every field a pass reads or sets; their
  // failures are built out of line (Fail...) to keep them small.
  void CheckOpen() const {
    if (closed) [[unlikely]]
      FailClosed();
  }
  [[noreturn]] void FailClosed() const;

  int Column(const std::string& name) const {
    if (auto exact = by_exact_name.find(name); exact != by_exact_name.end()) return exact->second;
    if (!by_name_made) {
      for (int c = 0; c < width; ++c) {
        by_name.emplace(FoldName(cols[c].name), c);
        if (!cols[c].table.empty())
          by_name.emplace(FoldName(cols[c].table + "." + cols[c].origin), c);
      }
      by_name_made = true;
    }
    auto it = by_name.find(FoldName(name));
    if (it == by_name.end())
      throw Failure(err::kDbItemNotFound, kRecordsetSource,
                    "Item not found in this collection. (field '" + name + "' of " + Where() + ")");
    return it->second;
  }

  void RequireField(int c) const {
    if (c < 0 || c >= width) [[unlikely]]
      FailNoField(c);
  }
  [[noreturn]] void FailNoField(int c) const;

  bool Writable(int c) const { return cols[c].writable; }

  // A field of the pending row.
  const Value& PendingField(int c) const {
    return buffer_whole || changed[c] ? buffer[c] : rows[edit_pos][c];
  }

  void RequireWritable() const {
    if (!conn || base.empty())
      throw Failure(err::kDbGeneric, kRecordsetSource,
                    "Cannot update. Database or object is read-only. (" + Where() + ")");
  }

  void RequireCurrent() const {
    if (live == 0 || no_current || pos < 0 || pos >= size() || deleted[pos]) [[unlikely]]
      FailNotCurrent();
  }
  [[noreturn]] void FailNotCurrent() const;

  void MarkDeleted(int64_t p) {
    if (!deleted[p]) {
      deleted[p] = 1;
      --live;
    }
  }

  Index& IndexFor(int c) {
    auto it = indexes.find(c);
    if (it != indexes.end()) return it->second;
    Index& index = indexes[c];
    index.next.assign(rows.size(), -1);
    index.whole.reserve(rows.size());
    for (int64_t p = 0; p < size(); ++p) {
      if (!deleted[p]) index.Add(rows[p][c], p);
    }
    return index;
  }

  int64_t AppendRow(int64_t rowid, Row row) {
    int64_t p = size();
    for (auto& [c, index] : indexes) index.Add(row[c], p);
    rows.push_back(std::move(row));
    rowids.push_back(rowid);
    deleted.push_back(0);
    ++live;
    if (pos_of_rowid_built) pos_of_rowid[rowid] = p;
    return p;
  }

  // Puts `row` in place of row p; `row` is left with the old one.
  void ReplaceRow(int64_t p, Row& row) {
    for (auto it = indexes.begin(); it != indexes.end();) {
      if (SameKey(rows[p][it->first], row[it->first])) {
        ++it;
      } else {
        it = indexes.erase(it);  // rebuilt when next needed
      }
    }
    rows[p].swap(row);
  }

  // Moves the given fields of the pending row into row p.
  void StoreFields(int64_t p, const std::vector<int>& columns) {
    Row& row = rows[p];
    for (int c : columns) {
      auto index = indexes.find(c);
      if (index != indexes.end() && !SameKey(row[c], buffer[c]))
        indexes.erase(index);  // rebuilt when next needed
      row[c] = std::move(buffer[c]);
    }
  }

  std::optional<int64_t> PosOfRowid(int64_t rowid) {
    if (!pos_of_rowid_built) {
      for (int64_t p = 0; p < size(); ++p) pos_of_rowid[rowids[p]] = p;
      pos_of_rowid_built = true;
    }
    auto it = pos_of_rowid.find(rowid);
    if (it == pos_of_rowid.end()) return std::nullopt;
    return it->second;
  }

  // In a transaction whose reads of one row lock it against other writers
  // (Engine::RowLock), the transaction and this connection's changes in it:
  // a row read with the lock stays what the table holds while this stays.
  std::optional<ChangeMark> LockMark() const {
    if (!conn->engine->InTransaction() || *conn->engine->RowLock() == '\0') return std::nullopt;
    return ChangeMark{static_cast<int64_t>(conn->transaction_ends), conn->engine->TotalChanges(),
                      conn->rollbacks};
  }

  // The mark under which a row read in a transaction stays what the table
  // holds: its row lock's where the engine locks rows, else the database's.
  std::optional<ChangeMark> FreshMark() const {
    return *conn->engine->RowLock() != '\0' ? LockMark() : conn->MarkInTransaction();
  }
  bool RowFresh(int64_t p) const {
    return fresh_mark && p < static_cast<int64_t>(fresh.size()) && fresh[p] &&
           FreshMark() == fresh_mark;
  }

  // Whether every row is what the table holds: in a transaction, with
  // nothing changed since the set's mark.
  bool RowsCurrent() const {
    if (!mark) return false;
    const std::optional<ChangeMark> now = conn->MarkInTransaction();
    return now && *now == *mark;
  }

  // Around a write of the set's own: its rows stay current when nothing
  // but the write changed them.
  class OwnWrite {
   public:
    explicit OwnWrite(Impl& m) : m_(m) {
      keeps_ = Keeps(m.mark);
      keeps_fresh_ = Keeps(m.fresh_mark);
    }
    ~OwnWrite() {
      Follow(keeps_, m_.mark);
      Follow(keeps_fresh_, m_.fresh_mark);
    }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

   private:
    bool Keeps(const std::optional<ChangeMark>& kept) const {
      return kept && kept->changes == m_.conn->engine->TotalChanges() &&
             kept->rollbacks == m_.conn->rollbacks;
    }
    void Follow(bool keeps, std::optional<ChangeMark>& kept) const {
      if (keeps && std::uncaught_exceptions() == 0) {
        kept->changes = m_.conn->engine->TotalChanges();
      } else {
        kept.reset();
      }
    }

    Impl& m_;
    bool keeps_;
    bool keeps_fresh_;
  };

  // The row as the table holds it now; columns that do not come from the
  // table keep what old holds (Null for a new row).
  std::optional<Row> LoadRow(int64_t rowid, const Row* old) {
    // Read in a transaction, the row is read for a write that follows.
    std::string sql = "SELECT * FROM " + QuoteName(base) + " WHERE " + Rowid() + " = ?";
    if (conn->engine->InTransaction()) sql += conn->engine->RowLock();
    Statement st(conn.get(), sql, For(sql), kRecordsetSource);
    st.Bind(1, Value(rowid));
    if (!st.Step()) return std::nullopt;
    return BaseRow(st.get(), old);
  }

  // The row on which `es` (a "SELECT *" of the base table) stands.
  Row BaseRow(EngineStatement& es, const Row* old) {
    if (base_column_of.empty()) {
      base_column_of.assign(cols.size(), -1);
      int n = es.ColumnCount();
      for (size_t c = 0; c < cols.size(); ++c) {
        if (!Writable(static_cast<int>(c))) continue;
        for (int j = 0; j < n; ++j) {
          if (SameName(es.ColumnName(j), cols[c].origin)) {
            base_column_of[c] = j;
            break;
          }
        }
      }
    }
    Row row;
    row.reserve(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
      int j = base_column_of[c];
      if (j >= 0) {
        es.AppendColumns(j, 1, &cols[c].affinity, &row);
      } else if (old != nullptr) {
        row.push_back((*old)[c]);
      } else {
        row.emplace_back();
      }
    }
    return row;
  }

  // A value as the column will hold it, so that what the set shows after
  // Update is what the table holds.
  Value Convert(int c, Value v) const {
    const ColumnInfo& col = cols[c];
    if (v.IsNull()) return v;
    auto mismatch = [&](const std::string& what) -> Failure {
      return Failure(err::kTypeMismatch, kRecordsetSource,
                     "Data type conversion error: field '" + col.name + "' cannot hold " + what +
                         " (" + Where() + ")");
    };
    switch (col.affinity) {
      case Affinity::kDateTime:
        if (v.IsDateTime()) return v;
        if (v.IsText()) {
          DateTime t;
          if (ParseDateTime(v.AsText(), &t)) return Value(t);
          throw mismatch("the text '" + v.AsText() + "'");
        }
        throw mismatch("a number");
      case Affinity::kInteger:
      case Affinity::kReal:
        if (v.IsDateTime()) throw mismatch("a date-time");
        try {
          if (col.affinity == Affinity::kInteger) return Value(v.AsInteger());
          return Value(v.AsDouble());
        } catch (const Failure& f) {
          if (f.number() != err::kTypeMismatch) throw;
          throw mismatch("the text '" + v.AsText() + "'");
        }
      case Affinity::kText:
        if (v.IsText()) return v;
        return Value(v.AsText());
      default: return v;
    }
  }

  // The fields set since AddNew or Edit, in the set's order.
  const std::vector<int>& ChangedColumns() {
    std::sort(changed_columns.begin(), changed_columns.end());
    return changed_columns;
  }

  // "UPDATE base SET a = ?, b = ? WHERE _rowid_ = ?" for the columns given;
  // false when the row is gone. A row `locked` by the transaction is there
  // to be written, and its write may go with the engine's next exchange.
  bool WriteColumns(int64_t rowid, const std::vector<int>& columns, bool locked = false) {
    std::unique_ptr<PreparedStatement>& st = updates[columns];
    if (!st) {
      std::string sql = "UPDATE " + QuoteName(base) + " SET ";
      std::vector<std::string> names;
      for (size_t k = 0; k < columns.size(); ++k) {
        if (k > 0) sql += ", ";
        names.push_back(cols[columns[k]].origin);
        sql += QuoteName(names.back()) + " = ?";
      }
      sql += " WHERE " + Rowid() + " = ?";
      st = std::make_unique<PreparedStatement>(conn.get(), sql, For(sql), kRecordsetSource);
      st->MarkRowUpdate(base, names);
    }
    int i = 1;
    for (int c : columns) st->Bind(i++, buffer[c]);
    st->Bind(i, Value(rowid));
    if (locked) {
      st->RunLocked();
      return true;
    }
    st->Run();
    return conn->engine->LastChanges() > 0;
  }

  const std::vector<std::vector<std::string>>& UniqueKeys() {
    if (unique_keys) return *unique_keys;
    unique_keys.emplace(conn->Open(kRecordsetSource).UniqueKeys(base));
    return *unique_keys;
  }

  // The row of the table that has the pending row's values in every field
  // of `key` (a unique key), when the pending row sets them all; the
  // columns of the key in *key_cols.
  std::optional<int64_t> RowWithKey(const std::vector<std::string>& key,
                                    std::vector<int>* key_cols) {
    key_cols->clear();
    for (const std::string& name : key) {
      for (size_t c = 0; c < cols.size(); ++c) {
        if (changed[c] && Writable(static_cast<int>(c)) && SameName(cols[c].origin, name)) {
          key_cols->push_back(static_cast<int>(c));
          break;
        }
      }
    }
    if (key_cols->size() != key.size()) return std::nullopt;
    std::string sql = "SELECT " + Rowid() + " FROM " + QuoteName(base) + " WHERE ";
    for (size_t k = 0; k < key_cols->size(); ++k) {
      if (k > 0) sql += " AND ";
      sql += QuoteName(cols[(*key_cols)[k]].origin) + " " + conn->engine->NullSafeEqual() + " ?";
    }
    sql += " LIMIT 1";
    Statement st(conn.get(), sql, For(sql), kRecordsetSource);
    for (size_t k = 0; k < key_cols->size(); ++k)
      st.Bind(static_cast<int>(k) + 1, buffer[(*key_cols)[k]]);
    if (!st.Step()) return std::nullopt;
    return st.get().ColumnInt64(0);
  }

  // A row with the pending new row's unique key that another program
  // stored since the set was read (one the set holds is not counted).
  std::optional<int64_t> OtherProgramsRowWithSameKey() {
    std::vector<int> key_cols;
    for (const std::vector<std::string>& key : UniqueKeys()) {
      std::optional<int64_t> rowid = RowWithKey(key, &key_cols);
      if (!rowid) continue;
      if (std::optional<int64_t> known = PosOfRowid(*rowid); known && !deleted[*known])
        return std::nullopt;
      return rowid;
    }
    return std::nullopt;
  }

  // After an insert met a unique key: the row that another program stored
  // with that key since the set was read, edited with the other fields
  // that were set. Nothing when no such row explains the clash.
  std::optional<int64_t> EditRowWithSameKey() {
    std::vector<int> key_cols;
    for (const std::vector<std::string>& key : UniqueKeys()) {
      std::optional<int64_t> found = RowWithKey(key, &key_cols);
      if (!found) continue;
      const int64_t rowid = *found;
      // A row the set already holds is a duplicate the caller could have
      // found, not a race: that stays a failure.
      if (std::optional<int64_t> known = PosOfRowid(rowid); known && !deleted[*known])
        return std::nullopt;
      std::vector<int> rest;
      for (int c : ChangedColumns()) {
        bool is_key = false;
        for (int k : key_cols) is_key = is_key || k == c;
        if (!is_key) rest.push_back(c);
      }
      if (!rest.empty() && !WriteColumns(rowid, rest)) continue;
      return rowid;
    }
    return std::nullopt;
  }

  void RequirePending() const {
    if (pending != Pending::kNone) return;
    if (failed_edit) throw *failed_edit;
    throw Failure(err::kDbUpdateWithoutAddNew, kRecordsetSource,
                  "Update or CancelUpdate without AddNew or Edit. (" + Where() + ")");
  }

  // Whether a row just inserted from the pending row holds exactly what the
  // buffer holds: every field it set was converted to its column's type,
  // and the engine filled in none it left out.
  bool InsertedAsBuffered() {
    for (int c : changed_columns) {
      switch (cols[c].affinity) {
        case Affinity::kText:
        case Affinity::kInteger:
        case Affinity::kReal:
        case Affinity::kDateTime: break;
        default: return false;  // stored as the engine sees fit
      }
    }
    // Few columns, often none, are filled by the engine: those are looked
    // for among the fields left out.
    for (const std::string& filled : conn->EngineFilled(base)) {
      for (int c = 0; c < width; ++c) {
        if (Writable(c) && !changed[c] && SameName(cols[c].origin, filled)) return false;
      }
    }
    return true;
  }

  // Inserts the pending row at once and makes it the current one.
  void InsertNow() {
    bool inserted = false;
    int64_t rowid = InsertPending(&inserted);
    // A plain insert of what the buffer holds needs no reading back; one
    // that became an edit of another program's row does.
    std::optional<Row> row;
    if (inserted && InsertedAsBuffered()) {
      row = std::move(buffer);
    } else {
      row = LoadRow(rowid, &buffer);
    }
    if (!row)
      throw Failure(err::kDbGeneric, kRecordsetSource,
                    "Record is deleted. (" + Where() + ")");  // by another program, at once
    // The row may already be in the set when another program added it
    // first. A deleted row's rowid can come back for a new row: that one
    // is new to the set.
    std::optional<int64_t> known = PosOfRowid(rowid);
    if (known && !deleted[*known]) {
      ReplaceRow(*known, *row);
      pos = *known;
    } else {
      pos = AppendRow(rowid, std::move(*row));
    }
  }

  // Writes the pending row and makes it the current one.
  void Store() {
    OwnWrite own(*this);
    if (pending == Pending::kAdd) {
      if (!InsertLater()) InsertNow();
    } else {
      const std::vector<int>& set = ChangedColumns();
      int64_t p = edit_pos;
      if (!set.empty()) {
        const bool locked = *conn->engine->RowLock() != '\0' && RowFresh(p);
        if (!WriteColumns(RowidAt(p), set, locked)) {
          MarkDeleted(p);
          FailPending(
              Failure(err::kDbGeneric, kRecordsetSource, "Record is deleted. (" + Where() + ")"));
        }
        // Edit read the row just before (or knew it current) and SetField
        // converted every value to its column's type, so the pending row is
        // what the table now holds.
        if (buffer_whole) {
          ReplaceRow(p, buffer);
        } else {
          StoreFields(p, set);
        }
      }
      pos = p;
    }
    no_current = false;
    SetPending(Pending::kNone);
  }

  // Whether the set holds a live row with the pending row's values in the
  // columns `key`; none of those values Null.
  bool HoldsRowWithKey(const std::vector<int>& key) {
    int fewest = key.front();
    int64_t fewest_rows = INT64_MAX;
    for (int c : key) {
      const int64_t n = IndexFor(c).Rows(buffer[c]);
      if (n == 0) return false;
      if (n < fewest_rows) {
        fewest = c;
        fewest_rows = n;
      }
    }
    const Index& index = IndexFor(fewest);
    for (int64_t p = index.First(buffer[fewest]); p >= 0; p = index.Next(p)) {
      if (deleted[p]) continue;
      bool all = true;
      for (int c : key) all = all && Matches(rows[p][c], buffer[c]);
      if (all) return true;
    }
    return false;
  }

  // Puts the insert of the pending row off until the engine's next
  // exchange (the group's commit), appending the row as it is, where the
  // engine can and the outcome cannot differ from Store's: the row sets
  // every field of the set, so it shows what the table will hold whether
  // it is added or becomes an edit of a row another program added; and
  // the set holds no row with its key, a duplicate that must fail at once.
  bool InsertLater() {
    Engine& engine = conn->Open(kRecordsetSource);
    // An engine that runs every insert now is asked nothing more.
    if (!engine.LaterInsertTail({}, {})) return false;
    for (int c = 0; c < width; ++c) {
      if (Writable(c) && !changed[c]) return false;
    }
    const std::vector<std::vector<std::string>>& keys = UniqueKeys();
    if (keys.size() > 1 || !InsertedAsBuffered()) return false;
    const std::vector<std::string> no_key;
    const std::vector<std::string>& unique = keys.empty() ? no_key : keys.front();
    std::vector<int> key_cols;
    std::vector<std::string> key, rest;
    for (int c : ChangedColumns()) {
      bool in_key = false;
      for (const std::string& name : unique) in_key = in_key || SameName(cols[c].origin, name);
      if (in_key) {
        if (buffer[c].IsNull()) return false;
        key_cols.push_back(c);
      } else {
        rest.push_back(cols[c].origin);
      }
    }
    if (key_cols.size() != unique.size()) return false;
    for (int c : key_cols) key.push_back(cols[c].origin);
    const std::optional<std::string> tail = engine.LaterInsertTail(key, rest);
    if (!tail || (!key_cols.empty() && HoldsRowWithKey(key_cols))) return false;

    const std::vector<int>& set = ChangedColumns();
    std::string names, marks;
    for (size_t k = 0; k < set.size(); ++k) {
      names += (k > 0 ? ", " : "") + QuoteName(cols[set[k]].origin);
      marks += k > 0 ? ", ?" : "?";
    }
    const std::string sql =
        "INSERT INTO " + QuoteName(base) + " (" + names + ") VALUES (" + marks + ")" + *tail;
    Statement st(conn.get(), sql, For(sql), kRecordsetSource);
    for (size_t k = 0; k < set.size(); ++k) st.Bind(static_cast<int>(k) + 1, buffer[set[k]]);
    if (!self) self = std::make_shared<Impl*>(this);
    const int64_t p = size();
    const int64_t placeholder = -++placeholders;
    auto answer = [self = self, p](int64_t rowid) -> std::optional<Failure> {
      Impl* m = *self;
      return m == nullptr || m->closed ? std::nullopt : m->Resolve(p, rowid);
    };
    if (!st.get().InsertLater(answer)) {
      // Run now after all: the rowid is there at once.
      if (!st.Step())
        throw Failure(err::kDbGeneric, kRecordsetSource, "No row came back. (" + Where() + ")");
      const int64_t rowid = st.get().ColumnInt64(0);
      st.Run();
      AppendRow(placeholder, std::move(buffer));
      ++unresolved;
      if (std::optional<Failure> f = Resolve(p, rowid)) throw *f;
    } else {
      AppendRow(placeholder, std::move(buffer));
      ++unresolved;
    }
    pos = p;
    return true;
  }

  // Row p, added with a placeholder, has `rowid`; a failure when that is
  // a row the set already holds (its key changed under it).
  std::optional<Failure> Resolve(int64_t p, int64_t rowid) {
    if (rowids[p] >= 0) return std::nullopt;
    --unresolved;
    if (std::optional<int64_t> known = PosOfRowid(rowid); known && *known != p && !deleted[*known])
      return DbFailure(*conn, err::kDbGeneric,
                       "The changes were not successful because they would create duplicate "
                       "values in a unique index",
                       kRecordsetSource, "");
    if (pos_of_rowid_built) {
      pos_of_rowid.erase(rowids[p]);
      pos_of_rowid[rowid] = p;
    }
    rowids[p] = rowid;
    return std::nullopt;
  }

  // The rowid of the row inserted, or of the row another program added
  // with the same key and that was edited instead (*inserted false).
  int64_t InsertPending(bool* inserted) {
    const std::vector<int>& set = ChangedColumns();
    std::string sql = "INSERT INTO " + QuoteName(base);
    if (set.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (size_t k = 0; k < set.size(); ++k) {
        names += (k > 0 ? ", " : "") + QuoteName(cols[set[k]].origin);
        marks += k > 0 ? ", ?" : "?";
      }
      sql += " (" + names + ") VALUES (" + marks + ")";
    }
    Failure clash(0, "", "");
    {
      Engine& engine = conn->Open(kRecordsetSource);
      sql += engine.InsertTail();
      Statement st(conn.get(), sql, For(sql), kRecordsetSource);
      for (size_t k = 0; k < set.size(); ++k) st.Bind(static_cast<int>(k) + 1, buffer[set[k]]);
      if (std::optional<int64_t> rowid = engine.Insert(st.get(), &clash)) {
        *inserted = true;
        return *rowid;
      }
    }
    if (auto rowid = EditRowWithSameKey()) return *rowid;
    throw clash;
  }
};

void Recordset::Impl::FailClosed() const {
  throw Failure(err::kDbGeneric, kRecordsetSource,
                "Object invalid or no longer set: " + Where() + " is closed.");
}

void Recordset::Impl::FailNoField(int c) const {
  throw Failure(
      err::kDbItemNotFound, kRecordsetSource,
      "Item not found in this collection. (field " + std::to_string(c) + " of " + Where() + ")");
}

void Recordset::Impl::FailNotCurrent() const {
  if (live == 0 || no_current || pos < 0 || pos >= size())
    throw Failure(err::kDbNoCurrentRecord, kRecordsetSource,
                  "No current record. (" + Where() + ")");
  throw Failure(err::kDbGeneric, kRecordsetSource, "Record is deleted. (" + Where() + ")");
}

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::Open(const std::shared_ptr<Connection>& conn,
                                           const OpenRequest& request) {
  auto impl = std::make_unique<Impl>();
  impl->type = request.type;
  impl->path = conn->path;
  impl->shown = request.shown;
  const Connection::SetStatement& set =
      conn->SetStatementFor(request.statement, request.parameter_names);

  const std::string* sql = &set.translated.sql;
  if (request.type == RecordsetType::kDynaset) {
    impl->conn = conn;
    // Only a table has rowids to write back through; a view is read-only.
    if (!set.shape.base_table.empty() && conn->FactsOf(set.shape.base_table).is_table) {
      impl->base = set.shape.base_table;
    }
    // The rowid rides along as a first, hidden column.
    if (!impl->base.empty()) {
      sql = &set.with_rowid;
      // Rows read in a transaction are what the table holds until something
      // else changes it; rows read outside one may be old by the time one
      // begins, and are read again there.
      impl->mark = conn->MarkInTransaction();
    }
  }

  Statement st(conn.get(), *sql, request.shown, kRecordsetSource);
  st.BindArgs(set.translated.args, request.positional, request.named);
  EngineStatement& s = st.get();
  const int first = impl->base.empty() ? 0 : 1;
  const int n = s.ColumnCount();
  // A key column of the engine's own (where a table has one) is no field;
  // the set reads it only in front, as the rowid.
  const char* rowid = conn->engine->RowidColumn();
  std::vector<int> shown_columns;
  for (int j = first; j < n; ++j) {
    ColumnInfo col;
    col.name = s.ColumnName(j);
    if (SameName(col.name, rowid)) continue;
    col.table = s.ColumnTable(j);
    col.origin = s.ColumnOrigin(j);
    col.affinity = s.ColumnAffinity(j);
    col.writable = !col.origin.empty() && SameName(col.table, impl->base);
    impl->by_exact_name.emplace(col.name, static_cast<int>(impl->cols.size()));
    impl->cols.push_back(std::move(col));
    shown_columns.push_back(j);
  }
  impl->width = static_cast<int>(impl->cols.size());
  // The fields in one run of columns, as they are unless a hidden key
  // stands among them.
  const bool one_run =
      shown_columns.empty() || shown_columns.back() - shown_columns.front() + 1 == impl->width;
  std::vector<Affinity> affinities;
  for (const ColumnInfo& col : impl->cols) affinities.push_back(col.affinity);
  while (st.Step()) {
    Impl::Row& row = impl->rows.emplace_back();
    row.reserve(impl->width);
    if (one_run) {
      if (impl->width > 0)
        s.AppendColumns(shown_columns.front(), impl->width, affinities.data(), &row);
    } else {
      for (int k = 0; k < impl->width; ++k)
        s.AppendColumns(shown_columns[k], 1, &affinities[k], &row);
    }
    impl->rowids.push_back(first == 1 ? s.ColumnInt64(0) : 0);
  }
  impl->deleted.assign(impl->rows.size(), 0);
  impl->live = impl->size();
  return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

bool Recordset::Eof() const {
  impl_->CheckOpen();
  return impl_->live == 0 || impl_->pos >= impl_->size();
}

bool Recordset::Bof() const {
  impl_->CheckOpen();
  return impl_->live == 0 || impl_->pos < 0;
}

void Recordset::MoveFirst() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.SetPending(Impl::Pending::kNone);
  if (m.live == 0)
    throw Failure(err::kDbNoCurrentRecord, kRecordsetSource,
                  "No current record. (" + m.Where() + ")");
  m.pos = 0;
  while (m.deleted[m.pos]) ++m.pos;
  m.no_current = false;
}

void Recordset::MoveLast() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.SetPending(Impl::Pending::kNone);
  if (m.live == 0)
    throw Failure(err::kDbNoCurrentRecord, kRecordsetSource,
                  "No current record. (" + m.Where() + ")");
  m.pos = m.size() - 1;
  while (m.deleted[m.pos]) --m.pos;
  m.no_current = false;
}

void Recordset::MoveNext() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.SetPending(Impl::Pending::kNone);
  if (m.live == 0 || m.no_current || m.pos >= m.size())
    throw Failure(err::kDbNoCurrentRecord, kRecordsetSource,
                  "No current record. (" + m.Where() + ")");
  ++m.pos;
  while (m.pos < m.size() && m.deleted[m.pos]) ++m.pos;
}

void Recordset::MovePrevious() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.SetPending(Impl::Pending::kNone);
  if (m.live == 0 || m.no_current || m.pos < 0)
    throw Failure(err::kDbNoCurrentRecord, kRecordsetSource,
                  "No current record. (" + m.Where() + ")");
  --m.pos;
  while (m.pos >= 0 && m.deleted[m.pos]) --m.pos;
}

int64_t Recordset::RecordCount() const {
  impl_->CheckOpen();
  return impl_->live;
}

void Recordset::FindFirst(const std::string& criterion) {
  impl_->CheckOpen();
  std::vector<std::pair<std::string, Value>> equalities;
  try {
    equalities = ParseCriterion(criterion);
  } catch (const Failure& f) {
    throw Failure(f.number(), kRecordsetSource, f.description() + " (" + impl_->Where() + ")");
  }
  FindFirstAll(equalities);
}

void Recordset::FindFirst(const std::string& field, const Value& value) {
  impl_->CheckOpen();
  FindFirst(impl_->Column(field), value);
}

void Recordset::FindFirst(int field_index, const Value& value) {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireField(field_index);
  m.SetPending(Impl::Pending::kNone);
  no_match_ = true;
  m.no_current = true;
  if (value.IsNull()) return;
  const Impl::Index& index = m.IndexFor(field_index);
  for (int64_t p = index.First(value); p >= 0; p = index.Next(p)) {
    if (m.deleted[p]) continue;
    m.pos = p;
    m.no_current = false;
    no_match_ = false;
    return;
  }
}

void Recordset::FindFirstAll(const std::vector<std::pair<std::string, Value>>& equalities) {
  Impl& m = *impl_;
  m.SetPending(Impl::Pending::kNone);
  std::vector<int> columns;
  for (const auto& [field, value] : equalities) columns.push_back(m.Column(field));
  no_match_ = true;
  m.no_current = true;
  if (columns.empty() || equalities[0].second.IsNull()) return;
  const Impl::Index& index = m.IndexFor(columns[0]);
  for (int64_t p = index.First(equalities[0].second); p >= 0; p = index.Next(p)) {
    if (m.deleted[p]) continue;
    bool all = true;
    for (size_t k = 1; k < columns.size() && all; ++k)
      all = Matches(m.rows[p][columns[k]], equalities[k].second);
    if (!all) continue;
    m.pos = p;
    m.no_current = false;
    no_match_ = false;
    return;
  }
}

int Recordset::FieldIndex(const std::string& name) const {
  impl_->CheckOpen();
  return impl_->Column(name);
}

Value Recordset::Field(const std::string& name) const {
  impl_->CheckOpen();
  return Field(impl_->Column(name));
}

const Value& Recordset::Field(int index) const {
  const Impl& m = *impl_;
  m.CheckOpen();
  m.RequireField(index);
  if (m.pending != Impl::Pending::kNone) return m.PendingField(index);
  m.RequireCurrent();
  return m.rows[m.pos][index];
}

void Recordset::SetField(const std::string& name, Value v) {
  impl_->CheckOpen();
  SetField(impl_->Column(name), std::move(v));
}

void Recordset::SetField(int index, Value v) {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireField(index);
  if (m.pending == Impl::Pending::kNone) {
    if (m.failed_edit) throw *m.failed_edit;
    throw Failure(err::kDbUpdateWithoutAddNew, kRecordsetSource,
                  "Update or CancelUpdate without AddNew or Edit. (field '" + m.cols[index].name +
                      "' of " + m.Where() + ")");
  }
  if (!m.Writable(index))
    throw Failure(err::kDbGeneric, kRecordsetSource,
                  "Field '" + m.cols[index].name + "' cannot be updated. (" + m.Where() + ")");
  m.buffer[index] = m.Convert(index, std::move(v));
  if (!m.changed[index]) {
    m.changed[index] = 1;
    m.changed_columns.push_back(index);
  }
}

int Recordset::FieldCount() const {
  impl_->CheckOpen();
  return static_cast<int>(impl_->cols.size());
}

void Recordset::AddNew() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireWritable();
  m.buffer.assign(m.cols.size(), Value());
  m.buffer_whole = true;
  m.changed.assign(m.cols.size(), 0);
  m.changed_columns.clear();
  m.SetPending(Impl::Pending::kAdd);
}

void Recordset::Edit() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireWritable();
  m.SetPending(Impl::Pending::kNone);
  m.edit_read_mark.reset();
  m.edit_lock_mark.reset();
  try {
    m.RequireCurrent();
    // Another program may have stored the row since the set was read; in a
    // transaction the set knows whether anything did.
    if (!m.RowsCurrent() && !m.RowFresh(m.pos)) {
      m.edit_lock_mark = m.LockMark();
      std::optional<Impl::Row> fresh = m.LoadRow(m.RowidAt(m.pos), &m.rows[m.pos]);
      if (!fresh) {
        m.MarkDeleted(m.pos);
        throw Failure(err::kDbGeneric, kRecordsetSource, "Record is deleted. (" + m.Where() + ")");
      }
      m.ReplaceRow(m.pos, *fresh);
      m.edit_read_mark = m.conn->MarkInTransaction();
    }
  } catch (const Failure& failure) {
    m.FailPending(failure);
  }
  m.buffer.resize(m.cols.size());
  m.buffer_whole = false;
  m.changed.assign(m.cols.size(), 0);
  m.changed_columns.clear();
  m.edit_pos = m.pos;
  m.SetPending(Impl::Pending::kEdit);
}

void Recordset::Update() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequirePending();
  m.Store();
}

void Recordset::Update(const std::function<void(Recordset&)>& before_write) {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequirePending();
  if (!before_write) {
    m.Store();
    return;
  }
  // The read, the caller's step and the write hold the write lock
  // together, so no other program's write falls between them.
  WriteTransaction transaction(m.conn.get());
  // A row added from what another program adding it at the same moment
  // stores: the first to add it goes first, whole.
  if (m.pending == Impl::Pending::kAdd) m.conn->engine->TakeWriteLock(kRecordsetSource);
  std::optional<Impl::Row> stored;
  if (m.pending == Impl::Pending::kEdit) {
    // A row read in this transaction, or known current in it, cannot have
    // changed: only a row read before it began is read again.
    const bool current = m.RowsCurrent() || m.RowFresh(m.edit_pos) ||
                         (m.edit_read_mark && m.conn->MarkInTransaction() == m.edit_read_mark) ||
                         (m.edit_lock_mark && m.LockMark() == m.edit_lock_mark);
    if (!current) {
      stored = m.LoadRow(m.RowidAt(m.edit_pos), &m.rows[m.edit_pos]);
      if (!stored) {
        m.MarkDeleted(m.edit_pos);
        m.FailPending(
            Failure(err::kDbGeneric, kRecordsetSource, "Record is deleted. (" + m.Where() + ")"));
      }
    }
  } else if (std::optional<int64_t> rowid = m.OtherProgramsRowWithSameKey()) {
    // Another program added the row since the set was read; the insert
    // will become an edit of it (Store), so the step sees its fields.
    stored = m.LoadRow(*rowid, &m.buffer);
  }
  if (stored) {
    for (size_t c = 0; c < m.cols.size(); ++c) {
      if (!m.changed[c]) m.buffer[c] = std::move((*stored)[c]);
    }
    m.buffer_whole = true;
  }
  before_write(*this);
  m.Store();
  transaction.Commit();
}

void Recordset::CancelUpdate() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequirePending();
  m.SetPending(Impl::Pending::kNone);
}

void Recordset::ReadAgain(int field_index, const std::vector<Value>& values) {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireWritable();
  m.RequireField(field_index);
  m.SetPending(Impl::Pending::kNone);
  if (m.RowsCurrent()) return;
  m.ResolveRowids();
  std::vector<int64_t> rowids;
  const Impl::Index& index = m.IndexFor(field_index);
  for (const Value& v : values) {
    for (int64_t p = index.First(v); p >= 0; p = index.Next(p)) {
      if (!m.deleted[p]) rowids.push_back(m.rowids[p]);
    }
  }
  if (rowids.empty()) return;
  // In the order of the rowids, so that two programs locking rows of one
  // table lock them in one order.
  std::sort(rowids.begin(), rowids.end());
  rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
  Engine& engine = m.conn->Open(kRecordsetSource);
  const bool in_transaction = engine.InTransaction();
  if (in_transaction && m.fresh_mark != m.FreshMark()) {
    m.fresh.clear();
    m.fresh_mark.reset();
  }
  // A few shapes of statement, each prepared once: a list is filled up to
  // the next power of two with its last rowid.
  constexpr size_t kMostPerStatement = 64;
  for (size_t from = 0; from < rowids.size(); from += kMostPerStatement) {
    const size_t count = std::min(kMostPerStatement, rowids.size() - from);
    size_t marks = 1;
    while (marks < count) marks *= 2;
    // The rowid last, so that the table's columns stand where LoadRow's
    // "SELECT *" has them.
    std::string sql =
        "SELECT *, " + m.Rowid() + " FROM " + QuoteName(m.base) + " WHERE " + m.Rowid() + " IN (";
    for (size_t k = 0; k < marks; ++k) sql += k > 0 ? ", ?" : "?";
    sql += ") ORDER BY " + m.Rowid();
    if (in_transaction) sql += engine.RowLock();
    Statement st(m.conn.get(), sql, m.For(sql), kRecordsetSource);
    for (size_t k = 0; k < marks; ++k)
      st.Bind(static_cast<int>(k) + 1, Value(rowids[from + std::min(k, count - 1)]));
    while (st.Step()) {
      EngineStatement& es = st.get();
      const std::optional<int64_t> p = m.PosOfRowid(es.ColumnInt64(es.ColumnCount() - 1));
      if (!p || m.deleted[*p]) continue;
      Impl::Row row = m.BaseRow(es, &m.rows[*p]);
      m.ReplaceRow(*p, row);
      if (in_transaction) {
        if (m.fresh.size() < m.rows.size()) m.fresh.resize(m.rows.size(), 0);
        m.fresh[*p] = 1;
      }
    }
  }
  if (in_transaction) m.fresh_mark = m.FreshMark();
}

bool Recordset::EditPending() const {
  impl_->CheckOpen();
  return impl_->pending != Impl::Pending::kNone;
}

void Recordset::Delete() {
  Impl& m = *impl_;
  m.CheckOpen();
  m.RequireWritable();
  m.SetPending(Impl::Pending::kNone);
  m.RequireCurrent();
  std::string sql = "DELETE FROM " + QuoteName(m.base) + " WHERE " + m.Rowid() + " = ?";
  Impl::OwnWrite own(m);
  Statement st(m.conn.get(), sql, m.For(sql), kRecordsetSource);
  st.Bind(1, Value(m.RowidAt(m.pos)));
  st.Run();
  m.MarkDeleted(m.pos);
}

void Recordset::Close() {
  if (impl_->closed) return;
  impl_->closed = true;
  impl_->rows.clear();
  impl_->indexes.clear();
  impl_->updates.clear();
  impl_->conn.reset();
}

}  // namespace velmori::db
