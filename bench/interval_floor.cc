/*
 * Does one fivecount or halfcount slot's database work and raw-file reads straight against the
 * engine: the floor a run is timed against. ReadIntervalTags reads the tag list that WriteSlotRows
 * and ReadRawSlot walk. WriteSlotRows drives BaselineGroups, which holds the open transaction and
 * counts master rows, so commits fall every group of rows or only once at the end.
 */
#include "bench/interval_floor.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/run/write_groups.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "interval/interval_backup.h"

namespace velmori::bench {
namespace {

// The commits: as the run makes them, one per group of master rows
// (write_groups.h), or one for everything.
class BaselineGroups {
 public:
  // Opens a transaction at once, so the slot read that follows already runs inside it.
  BaselineGroups(BaselineDb& data, Commits commits) : data_(data), commits_(commits) {
    data_.Begin();
    open_ = true;
  }
  void BeginRow() {
    if (!open_) data_.Begin();
    open_ = true;
  }
  // Only kAsTheRun commits part-way. If kRowsPerWriteGroup were 100, the 100th EndRow would commit
  // and the next BeginRow would open a new transaction. kOneTransaction leaves every commit to
  // Finish.
  void EndRow() {
    if (commits_ == Commits::kAsTheRun && ++rows_ == kRowsPerWriteGroup) Finish();
  }
  // With nothing open this commits nothing; rows_ restarts so the next group counts from zero.
  void Finish() {
    if (open_) data_.Commit();
    open_ = false;
    rows_ = 0;
  }

 private:
  BaselineDb& data_;
  Commits commits_;
  bool open_ = false;
  int rows_ = 0;
};

// A column by its name; a server gives the names in lower case.
int ColumnOf(BaselineStmt& st, std::string_view name) {
  // Folds both sides, since a server reports column names in lower case.
  const auto folded = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  for (int j = 0; j < st.ColumnCount(); ++j) {
    if (folded(st.ColumnName(j)) == folded(name)) return j;
  }
  throw std::runtime_error("no column " + std::string(name));
}

}  // namespace

std::vector<IntervalTag> ReadIntervalTags(BaselineDb& master) {
  const auto st = master.Prepare(AllTagsSql());
  std::vector<IntervalTag> tags;
  int id = -1, name = -1, kind = -1, collection = -1;
  while (st->Step()) {
    // Column indexes are looked up on the first row and reused; an empty master gives no tags and
    // looks none up.
    if (id < 0) {
      id = ColumnOf(*st, col::kTagId);
      name = ColumnOf(*st, col::kTag);
      kind = ColumnOf(*st, col::kTagKind);
      collection = ColumnOf(*st, col::kCollectionKind);
    }
    tags.push_back({st->ColumnInt64(id), st->ColumnText(name).value_or(""),
                    static_cast<int16_t>(st->ColumnInt64(kind)),
                    static_cast<int16_t>(st->ColumnInt64(collection))});
  }
  st->Reset();
  return tags;
}

void WriteSlotRows(BaselineDb& data, const IntervalBuild& build,
                   const std::vector<IntervalTag>& tags, DateTime slot_end, int16_t retention_years,
                   Commits commits) {
  const std::string table(build.table);
  const Cell date = ToIsoText(slot_end);
  BaselineGroups groups(data, commits);

  const auto slot = data.Prepare(RowsWhereSql(table, col::kDate));
  slot->Bind(1, date);
  slot->Drain();
  const auto insert =
      data.Prepare("INSERT INTO " + table + " (" +
                   JoinedNames({col::kTagId, col::kDate, col::kData}, ", ") + ") VALUES (?, ?, ?)");
  // Every tag is wrapped, collected or not, so groups are counted in master rows.
  for (const IntervalTag& tag : tags) {
    groups.BeginRow();
    if (IsCollectedTag(tag.kind, tag.collection)) {
      insert->Bind(1, tag.id);
      insert->Bind(2, date);
      insert->Bind(3, 50.5);
      insert->Write();
    }
    groups.EndRow();
  }
  // Reopens a transaction if the last group committed on its final row, so the second slot read is
  // not left outside one.
  groups.BeginRow();
  slot->Bind(1, date);
  slot->Drain();
  for (const IntervalTag& tag : tags) {
    if (tag.kind != kCalcTag) continue;
    groups.BeginRow();
    insert->Bind(1, tag.id);
    insert->Bind(2, date);
    insert->Bind(3, 101.0);
    insert->Write();
    groups.EndRow();
  }
  // The run's purge is a statement of its own; the floor's joins the rest.
  if (commits == Commits::kAsTheRun) groups.Finish();
  // With kAsTheRun everything is already committed, so this DELETE runs alone and the Finish below
  // has nothing to commit; with kOneTransaction it joins the open transaction that Finish commits.
  const auto purge = data.Prepare("DELETE FROM " + table + " WHERE " + col::kDate + " <= ?");
  purge->Bind(1, Cell(ToIsoText(IntervalPurgeCutoff(slot_end, retention_years))));
  purge->Write();
  groups.Finish();
}

void ReadRawSlot(const std::filesystem::path& folder, const IntervalBuild& build,
                 const std::vector<IntervalTag>& tags, DateTime slot_end) {
  int16_t record = 1;
  RawDayFiles files;  // as a run keeps them
  const std::string_view failure = RawDataGetValueFailureMessage(build.minutes);
  double sum = 0;
  for (const IntervalTag& tag : tags) {
    if (!IsCollectedTag(tag.kind, tag.collection)) continue;
    // Record numbers run 1, 2, 3 over collected tags only, and every call is given the same files.
    const RawReaderContext ctx{folder, slot_end, record++, build.minutes, &files};
    sum += RawDataGetValue(ctx, tag.kind, tag.collection, tag.name, failure).value;
  }
  // Kept, so that no reading is left out as unused.
  [[maybe_unused]] static volatile double sink;
  sink = sum;
}

}  // namespace velmori::bench
