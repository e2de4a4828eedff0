#include "core/passes/rollup.h"

#include <memory>
#include <vector>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/passes/row_summary.h"
#include "core/periods/purge_key.h"
#include "core/run/tag_step.h"
#include "core/run/write_groups.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

using db::RecordsetType;

constexpr int kHoursPerDay = 24;  // DATA_1 .. DATA_24 of a D_DDAT row

struct RollupShape {
  const char* target_table;
  const std::string* target_key;
  const char* source_table;
  const std::string* source_key;
  int column;        // slot written in the target row
  int source_slots;  // value cells of a source row
  int own_slot;      // source slot of the hour or day the run aggregated
  bool from_hours;   // the source rows are days of hours
  int slot_count;    // cells the target row's summary covers
};

bool IsSummarizedKind(int16_t tag_kind) {
  return tag_kind == kNormalTag || tag_kind == kPulseTag || tag_kind == kCalcTag ||
         tag_kind == kRunTimeTag || tag_kind == kExcelResultTag || tag_kind == kHourBeforeTag;
}

// The fields a roll-up reads and writes by number.
struct RollupFields {
  TagColumns tag;
  int source_tag_id;
  std::vector<int> source_cells;  // source DATA_1 .. DATA_<source slots>
  int own_cell;                   // source DATA_<own slot>
  int target;                     // the column written
  SummaryFields summary;
};

std::vector<int> SourceCells(const db::Recordset& source, int last_slot) {
  std::vector<int> cells;
  for (int slot = 1; slot <= last_slot; ++slot) cells.push_back(source.FieldIndex(SlotField(slot)));
  return cells;
}

// The "last value" of a source row: its latest filled cell, whichever hour
// or day the run aggregated, so that an hour run again after later ones
// leaves the month and the year as the runs in order left them. An
// hour-before tag fills each hour one hour later: its day's last hour comes
// with the next day's first run, which rolls up the next day, so the day's
// own runs never carried it and it is left out here too.
int LastValueSlots(const RollupShape& shape, int16_t tag_kind) {
  return shape.from_hours && tag_kind == kHourBeforeTag ? shape.source_slots - 1
                                                        : shape.source_slots;
}

// With no filled cell among the first `slots` (an hour-before tag in the
// day's first hour) the run's own cell is carried, as it is.
const db::Value& LastValueCell(const db::Recordset& source, const RollupFields& fields, int slots) {
  for (int slot = slots; slot >= 1; --slot) {
    const db::Value& v = source.Field(fields.source_cells[slot - 1]);
    if (!v.IsNull() && !v.AsText().empty()) return v;
  }
  return source.Field(fields.own_cell);
}

// Carries the source row into its tag's target row.
void RollUpRow(AggregationRun& run, const RollupShape& shape, const RollupFields& fields,
               const db::Recordset& source, db::Recordset& rows) {
  db::Recordset& tag = *run.tag_cursor;
  const int64_t tag_id = source.Field(fields.source_tag_id).AsInteger();
  tag.FindFirst(fields.tag.IdField(), db::Value(tag_id));
  // The tag was deleted after its row was written: nothing tells how to
  // roll it up, so it is left out rather than given another tag's kinds.
  if (tag.NoMatch()) return;
  RunTagStep(tag, &rows, [&] {
    FindOrAddPeriodRow(rows, tag_id, *shape.target_key);
    const int16_t rollup = fields.tag.Rollup(tag);
    if (rollup == kRollupLastValue) {
      rows.SetField(fields.target,
                    LastValueCell(source, fields, LastValueSlots(shape, fields.tag.Kind(tag))));
    } else {
      const std::string field = RollupSourceField(rollup, "");
      if (!field.empty()) rows.SetField(fields.target, source.Field(field));
    }
    if (IsSummarizedKind(fields.tag.Kind(tag))) {
      UpdateSummarized(run, rows, fields.summary);
    } else {
      rows.Update();
    }
  });
}

void Rollup(AggregationRun& run, Target target, const RollupShape& shape) {
  run.slot_count = static_cast<int16_t>(shape.slot_count);
  WriteGroups groups([&run](int source_rows) { PauseBetweenRows(run, source_rows); }, nullptr,
                     run.Db(target));
  // The target rows are read within the first group's transaction, so that
  // none needs reading again before it is written.
  groups.BeginRow();
  auto rows = run.Db(target).OpenRecordset(RowsWhereSql(shape.target_table, col::kDate),
                                           RecordsetType::kDynaset, {*shape.target_key});
  auto source = run.data->OpenRecordset(RowsWhereSql(shape.source_table, col::kDate),
                                        RecordsetType::kSnapshot, {*shape.source_key});
  const RollupFields fields{TagColumns(*run.tag_cursor),
                            source->FieldIndex(col::kTagId),
                            SourceCells(*source, shape.source_slots),
                            source->FieldIndex(SlotField(shape.own_slot)),
                            rows->FieldIndex(SlotField(shape.column)),
                            SummaryFields(*rows, *run.tag_cursor, shape.slot_count)};

  // A group's target rows are read in one go as it opens: those of its
  // source rows' tags.
  std::vector<db::Value> tag_ids;
  if (source->RecordCount() > 0) {
    for (source->MoveFirst(); !source->Eof(); source->MoveNext())
      tag_ids.push_back(source->Field(fields.source_tag_id));
  }
  const int target_tag_id = rows->FieldIndex(col::kTagId);
  groups.SetGroupReader(
      [&](int first_row) { rows->ReadAgain(target_tag_id, GroupKeys(tag_ids, first_row)); });

  // A period without source rows has nothing to roll up.
  if (source->RecordCount() > 0) source->MoveFirst();
  while (!source->Eof()) {
    groups.BeginRow();
    RollUpRow(run, shape, fields, *source, *rows);
    groups.EndRow();
    source->MoveNext();
  }
  groups.Finish();
  rows->Close();
  source->Close();
}

}  // namespace

void AggregateDayIntoMonth(AggregationRun& run, Target target) {
  const BusinessPeriods& p = run.periods;
  Rollup(run, target,
         RollupShape{tbl::kMonths, &p.month_key, tbl::kDays, &p.day_key, p.day_slot, kHoursPerDay,
                     p.hour_slot, true, p.month_slot_count});
}

void AggregateMonthIntoYear(AggregationRun& run, Target target) {
  const BusinessPeriods& p = run.periods;
  Rollup(run, target,
         RollupShape{tbl::kYears, &p.year_key, tbl::kMonths, &p.month_key, p.month_slot,
                     p.month_slot_count, p.day_slot, false, 12});
}

void PurgeOldRows(const AggregationRun& run, const std::string& table, int16_t years,
                  Target target) {
  // A retention below one year would name the current period itself; the
  // settings program never offers it, and the current rows are not to go.
  if (years < 1) return;
  std::string key;
  if (table == tbl::kDays) {
    key = ExpiredDayKey(run.periods.day_key, years);
  } else if (table == tbl::kMonths) {
    key = ExpiredMonthKey(run.periods.month_key, years);
  } else if (table == tbl::kYears) {
    // The yearly report is printed after the business year has ended, in
    // the first days of the next one. With one year of retention the purge
    // would already have taken that year away, so the year before the
    // current one is always kept.
    key = ExpiredYearKey(run.periods.year_key, years);
    if (years == 1) key = ExpiredYearKey(run.periods.year_key, 2);
  } else {
    throw Failure(err::kInvalidProcedureCall, "PurgeOldRows", "unknown table " + table);
  }
  run.Db(target).Execute("DELETE FROM " + table + " WHERE " + col::kDate + " = ?", {key});
}

}  // namespace velmori
