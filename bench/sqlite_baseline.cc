#include "bench/sqlite_baseline.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/bench_plant.h"
#include "core/business_period.h"
#include "core/purge_key.h"
#include "core/tag_fields.h"
#include "core/write_groups.h"

namespace velmori::bench {
namespace {

using Cell = std::optional<std::string>;  // nullopt for Null

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

class Handle {
 public:
  Handle(const std::string& path, const char* synchronous) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      Fail(db_, "open " + path);
    }
    sqlite3_busy_timeout(db_, 60 * 1000);
    Exec("PRAGMA journal_mode=WAL");
    Exec((std::string("PRAGMA synchronous=") + synchronous).c_str());
  }
  ~Handle() { sqlite3_close_v2(db_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  sqlite3* get() const { return db_; }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, sql);
  }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) Fail(db, sql);
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return st_; }
  void Bind(int i, const Cell& v) {
    if (v) {
      sqlite3_bind_text(st_, i, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(st_, i);
    }
  }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  bool Step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_, sqlite3_sql(st_));
    return false;
  }
  // One write, in the transaction open or else on its own.
  void Write() {
    Step();
    sqlite3_reset(st_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// The commits of the baseline's writes (BaselineCommits).
class Commits {
 public:
  Commits(Handle& master, Handle& data, BaselineCommits mode)
      : master_(master), data_(data), mode_(mode) {
    if (mode_ == BaselineCommits::kOneTransaction) Begin(true);
  }

  // A pass over rows begins; `master_writes`: it writes the counter memory.
  void StartPass(bool master_writes) { master_writes_ = master_writes; }
  void BeforeRow() {
    if (mode_ == BaselineCommits::kGroups && !open_) Begin(master_writes_);
  }
  void AfterRow() {
    if (mode_ == BaselineCommits::kGroups && ++rows_ == kRowsPerWriteGroup) Commit();
  }
  void EndPass() {
    if (mode_ == BaselineCommits::kGroups && open_) Commit();
  }
  void EndRun() {
    if (open_) Commit();
  }

 private:
  void Begin(bool with_master) {
    if (with_master) master_.Exec("BEGIN IMMEDIATE");
    data_.Exec("BEGIN IMMEDIATE");
    master_open_ = with_master;
    open_ = true;
    rows_ = 0;
  }
  // The counter memory first, synced, then the cells it belongs to.
  void Commit() {
    if (master_open_) master_.Exec("COMMIT");
    data_.Exec("COMMIT");
    open_ = master_open_ = false;
  }

  Handle& master_;
  Handle& data_;
  BaselineCommits mode_;
  bool master_writes_ = false;
  bool open_ = false;
  bool master_open_ = false;
  int rows_ = 0;
};

struct Row {
  int64_t rowid;
  std::vector<Cell> cells;
};

// The rows of "SELECT _rowid_, * FROM ..." with every column copied out,
// as a record set holds them, and found by TAG_ID.
struct RowSet {
  std::unordered_map<std::string, int> column;  // name -> index into cells
  std::vector<Row> rows;
  std::unordered_map<int64_t, size_t> by_tag;

  int Column(const std::string& name) const {
    auto it = column.find(name);
    if (it == column.end()) throw std::runtime_error("no column " + name);
    return it->second;
  }
  const Row* Find(int64_t tag_id) const {
    auto it = by_tag.find(tag_id);
    return it == by_tag.end() ? nullptr : &rows[it->second];
  }
};

RowSet ReadRows(sqlite3* db, const std::string& sql, const Cell& key, BaselineWork& work) {
  Stmt st(db, sql);
  if (key) st.Bind(1, key);
  RowSet set;
  const int n = sqlite3_column_count(st.get());
  for (int j = 1; j < n; ++j) set.column.emplace(sqlite3_column_name(st.get(), j), j - 1);
  const int tag_id = set.Column("TAG_ID");
  while (st.Step()) {
    Row row{sqlite3_column_int64(st.get(), 0), {}};
    row.cells.reserve(n - 1);
    for (int j = 1; j < n; ++j) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), j));
      row.cells.emplace_back(text == nullptr ? Cell() : Cell(text));
    }
    set.by_tag.emplace(std::stoll(*row.cells[tag_id]), set.rows.size());
    set.rows.push_back(std::move(row));
    ++work.rows_read;
  }
  return set;
}

std::string SlotField(int slot) { return "DATA_" + std::to_string(slot); }

// Writes one row of a tag: an UPDATE of `fields` by rowid, or an INSERT of
// TAG_ID (and DATE = key, for a period table) with them when the tag has
// no row.
class TagRowWriter {
 public:
  TagRowWriter(sqlite3* db, const std::string& table, std::vector<std::string> fields,
               const RowSet& rows, Cell key)
      : fields_(std::move(fields)),
        rows_(rows),
        key_(std::move(key)),
        update_(db, UpdateSql(table, fields_)),
        insert_(db, InsertSql(table, fields_, key_.has_value())) {}

  void Write(int64_t tag_id, const std::vector<Cell>& values, BaselineWork& work) {
    if (const Row* row = rows_.Find(tag_id)) {
      int i = 1;
      for (const Cell& v : values) update_.Bind(i++, v);
      update_.Bind(i, row->rowid);
      update_.Write();
    } else {
      int i = 1;
      insert_.Bind(i++, tag_id);
      if (key_) insert_.Bind(i++, key_);
      for (const Cell& v : values) insert_.Bind(i++, v);
      insert_.Write();
    }
    ++work.writes;
  }

 private:
  static std::string UpdateSql(const std::string& table, const std::vector<std::string>& fields) {
    std::string sql = "UPDATE \"" + table + "\" SET ";
    for (size_t k = 0; k < fields.size(); ++k) {
      sql += (k > 0 ? ", \"" : "\"") + fields[k] + "\" = ?";
    }
    return sql + " WHERE _rowid_ = ?";
  }
  static std::string InsertSql(const std::string& table, const std::vector<std::string>& fields,
                               bool keyed) {
    std::string names = keyed ? "TAG_ID, DATE" : "TAG_ID", marks = keyed ? "?, ?" : "?";
    for (const std::string& f : fields) {
      names += ", \"" + f + "\"";
      marks += ", ?";
    }
    return "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")";
  }

  std::vector<std::string> fields_;
  const RowSet& rows_;
  Cell key_;
  Stmt update_;
  Stmt insert_;
};

std::vector<std::string> CellAndSummaries(int slot) {
  return {SlotField(slot), "TOTAL", "AVE", "MAX", "MIN"};
}

// What the baseline stores in a cell and its four summaries: a value text
// such as the run stores, and one no row of the plant holds, so every write
// changes its page (the engine skips writing a page whose bytes stay). The
// two forms store different texts, so one run just after the other still
// changes every row.
std::vector<Cell> PeriodValues(BaselineCommits mode) {
  return std::vector<Cell>(5, Cell(mode == BaselineCommits::kGroups ? "0.0" : "0.1"));
}

void RollUp(sqlite3* data, const char* target_table, const std::string& target_key,
            const char* source_table, const std::string& source_key, int column,
            const std::vector<Cell>& values, Commits& commits, BaselineWork& work) {
  const RowSet targets =
      ReadRows(data, std::string("SELECT _rowid_, * FROM ") + target_table + " WHERE DATE = ?",
               target_key, work);
  const RowSet sources =
      ReadRows(data, std::string("SELECT _rowid_, * FROM ") + source_table + " WHERE DATE = ?",
               source_key, work);
  TagRowWriter writer(data, target_table, CellAndSummaries(column), targets, target_key);
  const int tag_id = sources.Column("TAG_ID");
  commits.StartPass(false);
  for (const Row& source : sources.rows) {
    commits.BeforeRow();
    writer.Write(std::stoll(*source.cells[tag_id]), values, work);
    commits.AfterRow();
  }
  commits.EndPass();
}

}  // namespace

BaselineWork RunSqliteBaseline(const std::string& master_path, const std::string& data_path,
                               DateTime slot_end, BaselineCommits mode) {
  BaselineWork work;
  const BusinessPeriods p = BenchPlant::PeriodsOf(slot_end);
  if (p.hour_slot < 2) {
    throw std::runtime_error("the baseline covers the hours after the business day's first");
  }
  Handle master(master_path, "FULL");
  Handle data(data_path, "NORMAL");

  // The hour pass.
  const RowSet tags =
      ReadRows(master.get(), "SELECT _rowid_, * FROM M_TAG ORDER BY TAG", std::nullopt, work);
  const RowSet day_rows =
      ReadRows(data.get(), "SELECT _rowid_, * FROM D_DDAT WHERE DATE = ?", p.day_key, work);
  const RowSet memory =
      ReadRows(master.get(), "SELECT _rowid_, * FROM \"パルステーブル\"", std::nullopt, work);
  TagRowWriter hour(data.get(), "D_DDAT", CellAndSummaries(p.hour_slot), day_rows, p.day_key);
  TagRowWriter hour_before(data.get(), "D_DDAT", CellAndSummaries(p.hour_slot - 1), day_rows,
                           p.day_key);
  TagRowWriter counter(master.get(), "パルステーブル", {"data", "読取時刻"}, memory, std::nullopt);
  // The memory keeps its reading; its time moves to within the hour before
  // this one (a minute apart in the two forms), so the run of this hour
  // still takes the reading as its previous one.
  const Cell read_time =
      ToIsoText(AddMinutes(slot_end, mode == BaselineCommits::kGroups ? -30 : -29));
  const std::vector<Cell> values = PeriodValues(mode);
  const int memory_data = memory.Column("data");
  const int id_column = tags.Column("TAG_ID");
  const int kind_column = tags.Column("P種別");
  const int collection_column = tags.Column("収集種別");
  const auto write_tag = [&](const Row& tag) {
    const auto code = [&](int c) {
      return static_cast<int16_t>(tag.cells[c] ? std::stoi(*tag.cells[c]) : kNoCode);
    };
    const int16_t kind = code(kind_column);
    if (!IsCollectedTag(kind, code(collection_column))) return;
    const int64_t tag_id = std::stoll(*tag.cells[id_column]);
    switch (kind) {
      case kNormalTag:
      case kRunTimeTag: hour.Write(tag_id, values, work); break;
      case kPulseTag: {
        const Row* kept = memory.Find(tag_id);
        counter.Write(tag_id, {kept ? kept->cells[memory_data] : Cell("0"), read_time}, work);
        hour.Write(tag_id, values, work);
        break;
      }
      case kHourBeforeTag: hour_before.Write(tag_id, values, work); break;
      default: break;
    }
  };
  Commits commits(master, data, mode);
  commits.StartPass(true);
  for (const Row& tag : tags.rows) {
    // Every row of the master counts towards its group, as in the run.
    commits.BeforeRow();
    write_tag(tag);
    commits.AfterRow();
  }
  commits.EndPass();

  RollUp(data.get(), "D_MDAT", p.month_key, "D_DDAT", p.day_key, p.day_slot, values, commits, work);
  RollUp(data.get(), "D_YDAT", p.year_key, "D_MDAT", p.month_key, p.month_slot, values, commits,
         work);

  const std::pair<const char*, std::string> purges[] = {
      {"DELETE FROM D_DDAT WHERE DATE = ?", ExpiredDayKey(p.day_key, kRetentionYears)},
      {"DELETE FROM D_MDAT WHERE DATE = ?", ExpiredMonthKey(p.month_key, kRetentionYears)},
      {"DELETE FROM D_YDAT WHERE DATE = ?", ExpiredYearKey(p.year_key, kRetentionYears)},
  };
  for (const auto& [sql, key] : purges) {
    Stmt st(data.get(), sql);
    st.Bind(1, Cell(key));
    st.Write();
    ++work.writes;
  }
  commits.EndRun();
  return work;
}

}  // namespace velmori::bench
