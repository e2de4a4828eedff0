#include "bench/engine_baseline.h"

#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/baseline_engine.h"
#include "bench/bench_plant.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/periods/business_period.h"
#include "core/periods/purge_key.h"
#include "core/run/write_groups.h"
#include "core/tags/tag_fields.h"

namespace velmori::bench {
namespace {

using Stmt = std::unique_ptr<BaselineStmt>;

// The commits of the baseline's writes (BaselineCommits).
class Commits {
 public:
  Commits(BaselineDb& master, BaselineDb& data, BaselineCommits mode)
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
    if (with_master) master_.Begin();
    data_.Begin();
    master_open_ = with_master;
    open_ = true;
    rows_ = 0;
  }
  // The counter memory first, synced, then the cells it belongs to.
  void Commit() {
    if (master_open_) master_.Commit();
    data_.Commit();
    open_ = master_open_ = false;
  }

  BaselineDb& master_;
  BaselineDb& data_;
  BaselineCommits mode_;
  bool master_writes_ = false;
  bool open_ = false;
  bool master_open_ = false;
  int rows_ = 0;
};

// Column names match without regard to case, as in the layer: a server
// gives them in lower case.
std::string Upper(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

struct Row {
  int64_t rowid;
  std::vector<Cell> cells;
};

// The rows of "SELECT _rowid_, * FROM ..." with every column copied out,
// as a record set holds them, and found by TAG_ID.
struct RowSet {
  std::unordered_map<std::string, int> column;  // NAME -> index into cells
  std::vector<Row> rows;
  std::unordered_map<int64_t, size_t> by_tag;

  int Column(const std::string& name) const {
    auto it = column.find(Upper(name));
    if (it == column.end()) throw std::runtime_error("no column " + name);
    return it->second;
  }
  const Row* Find(int64_t tag_id) const {
    auto it = by_tag.find(tag_id);
    return it == by_tag.end() ? nullptr : &rows[it->second];
  }
};

RowSet ReadRows(BaselineDb& db, const std::string& sql, const Cell& key, BaselineWork& work) {
  Stmt st = db.Prepare(sql);
  if (key) st->Bind(1, key);
  RowSet set;
  const int n = st->ColumnCount();
  for (int j = 1; j < n; ++j) set.column.emplace(Upper(st->ColumnName(j)), j - 1);
  const int tag_id = set.Column(col::kTagId);
  while (st->Step()) {
    Row row{st->ColumnInt64(0), {}};
    row.cells.reserve(n - 1);
    for (int j = 1; j < n; ++j) row.cells.emplace_back(st->ColumnText(j));
    set.by_tag.emplace(std::stoll(*row.cells[tag_id]), set.rows.size());
    set.rows.push_back(std::move(row));
    ++work.rows_read;
  }
  return set;
}

// Every row of a table with its rowid first, up to the table's name.
constexpr char kRowsWithRowid[] = "SELECT _rowid_, * FROM ";

// Every row of a period table of one key, with its rowid.
std::string RowsOfDateSql(const char* table) {
  return std::string(kRowsWithRowid) + table + " WHERE " + col::kDate + " = ?";
}

std::string SlotField(int slot) { return col::kSlotPrefix + std::to_string(slot); }

// Writes one row of a tag: an UPDATE of `fields` by rowid, or an INSERT of
// TAG_ID (and DATE = key, for a period table) with them when the tag has
// no row.
class TagRowWriter {
 public:
  TagRowWriter(BaselineDb& db, const std::string& table, std::vector<std::string> fields,
               const RowSet& rows, Cell key)
      : fields_(std::move(fields)),
        rows_(rows),
        key_(std::move(key)),
        update_(db.Prepare(UpdateSql(table, fields_))),
        insert_(db.Prepare(InsertSql(table, fields_, key_.has_value()))) {}

  void Write(int64_t tag_id, const std::vector<Cell>& values, BaselineWork& work) {
    if (const Row* row = rows_.Find(tag_id)) {
      int i = 1;
      for (const Cell& v : values) update_->Bind(i++, v);
      update_->Bind(i, row->rowid);
      update_->Write();
    } else {
      int i = 1;
      insert_->Bind(i++, tag_id);
      if (key_) insert_->Bind(i++, key_);
      for (const Cell& v : values) insert_->Bind(i++, v);
      insert_->Write();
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
    std::string names = keyed ? JoinedNames({col::kTagId, col::kDate}, ", ") : col::kTagId;
    std::string marks = keyed ? "?, ?" : "?";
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
  return {SlotField(slot), col::kTotal, col::kAverage, col::kMaximum, col::kMinimum};
}

// What the baseline stores in a cell and its four summaries: a value text
// such as the run stores, and one no row of the plant holds, so every write
// changes its page (the engine skips writing a page whose bytes stay). The
// two forms store different texts, so one run just after the other still
// changes every row.
std::vector<Cell> PeriodValues(BaselineCommits mode) {
  return std::vector<Cell>(5, Cell(mode == BaselineCommits::kGroups ? "0.0" : "0.1"));
}

void RollUp(BaselineDb& data, const char* target_table, const std::string& target_key,
            const char* source_table, const std::string& source_key, int column,
            const std::vector<Cell>& values, Commits& commits, BaselineWork& work) {
  const RowSet targets = ReadRows(data, RowsOfDateSql(target_table), target_key, work);
  const RowSet sources = ReadRows(data, RowsOfDateSql(source_table), source_key, work);
  TagRowWriter writer(data, target_table, CellAndSummaries(column), targets, target_key);
  const int tag_id = sources.Column(col::kTagId);
  commits.StartPass(false);
  for (const Row& source : sources.rows) {
    commits.BeforeRow();
    writer.Write(std::stoll(*source.cells[tag_id]), values, work);
    commits.AfterRow();
  }
  commits.EndPass();
}

}  // namespace

BaselineWork RunEngineBaseline(const BaselineTarget& target, DateTime slot_end,
                               BaselineCommits mode) {
  BaselineWork work;
  const BusinessPeriods p = BenchPlant::PeriodsOf(slot_end);
  if (p.hour_slot < 2) {
    throw std::runtime_error("the baseline covers the hours after the business day's first");
  }
  const bool server = !target.server_uri.empty();
  const std::unique_ptr<BaselineDb> master_db =
      server ? OpenServerBaseline(target.server_uri, "master")
             : OpenSqliteBaseline(target.master_path, "FULL");
  const std::unique_ptr<BaselineDb> data_db = server
                                                  ? OpenServerBaseline(target.server_uri, "data")
                                                  : OpenSqliteBaseline(target.data_path, "NORMAL");
  BaselineDb& master = *master_db;
  BaselineDb& data = *data_db;

  // The hour pass.
  const RowSet tags =
      ReadRows(master, std::string(kRowsWithRowid) + tbl::kTagMaster + " ORDER BY " + col::kTag,
               std::nullopt, work);
  const RowSet day_rows = ReadRows(data, RowsOfDateSql(tbl::kDays), p.day_key, work);
  const RowSet memory = ReadRows(
      master, std::string(kRowsWithRowid) + "\"" + tbl::kCounterMemory + "\"", std::nullopt, work);
  TagRowWriter hour(data, tbl::kDays, CellAndSummaries(p.hour_slot), day_rows, p.day_key);
  TagRowWriter hour_before(data, tbl::kDays, CellAndSummaries(p.hour_slot - 1), day_rows,
                           p.day_key);
  TagRowWriter counter(master, tbl::kCounterMemory, {col::kReading, col::kReadTime}, memory,
                       std::nullopt);
  // The memory keeps its reading; its time moves to within the hour before
  // this one (a minute apart in the two forms), so the run of this hour
  // still takes the reading as its previous one.
  const Cell read_time =
      ToIsoText(AddMinutes(slot_end, mode == BaselineCommits::kGroups ? -30 : -29));
  const std::vector<Cell> values = PeriodValues(mode);
  const int memory_data = memory.Column(col::kReading);
  const int id_column = tags.Column(col::kTagId);
  const int kind_column = tags.Column(col::kTagKind);
  const int collection_column = tags.Column(col::kCollectionKind);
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

  RollUp(data, tbl::kMonths, p.month_key, tbl::kDays, p.day_key, p.day_slot, values, commits, work);
  RollUp(data, tbl::kYears, p.year_key, tbl::kMonths, p.month_key, p.month_slot, values, commits,
         work);

  const std::pair<const char*, std::string> purges[] = {
      {tbl::kDays, ExpiredDayKey(p.day_key, kRetentionYears)},
      {tbl::kMonths, ExpiredMonthKey(p.month_key, kRetentionYears)},
      {tbl::kYears, ExpiredYearKey(p.year_key, kRetentionYears)},
  };
  for (const auto& [table, key] : purges) {
    Stmt st = data.Prepare(std::string("DELETE FROM ") + table + " WHERE " + col::kDate + " = ?");
    st->Bind(1, Cell(key));
    st->Write();
    ++work.writes;
  }
  commits.EndRun();
  return work;
}

}  // namespace velmori::bench
