#include "interval/interval_pass.h"

#include <cstdint>
#include <memory>

#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/run/tag_step.h"
#include "core/run/write_groups.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "interval/interval_calc.h"
#include "interval/interval_pulse.h"
#include "interval/interval_value.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

// Writes DATA of the tag's pending row from the slot's reading.
void SetSlotValue(IntervalRun& run, db::Recordset& row, int16_t kind, double v) {
  const db::Recordset& tag = *run.tag_cursor;
  if (kind == kPulseTag) {
    IntegratePulseInterval(run, row, v);
    return;
  }
  row.SetField(col::kData,
               RangeCheckedIntervalValue(v, LowerLimitOf(tag), UpperLimitOf(tag), PatternOf(tag)));
}

}  // namespace

void AggregateInterval(IntervalRun& run) {
  const IntervalBuild& build = *run.build;
  db::Recordset& tag = *run.tag_cursor;

  // Every row of the master counts towards its group. The interval passes
  // do not pause: a group's commit is all that comes between its rows.
  WriteGroups groups(nullptr, nullptr, *run.data);
  // The slot's rows are read within the first group's transaction, with
  // one query for the slot; the hour-before tags' rows, a slot earlier,
  // with one more once the walk meets such a tag.
  groups.BeginRow();
  std::unique_ptr<db::Recordset> slot_rows = OpenIntervalRows(*run.data, build.table, run.slot.end);
  std::unique_ptr<db::Recordset> hour_before_rows;

  tag.MoveFirst();
  run.raw_record_number = 1;
  while (!tag.Eof()) {
    groups.BeginRow();
    const int16_t kind = TagKindOf(tag);
    const int16_t collection = CollectionKindOf(tag);
    DateTime row_date = run.slot.end;
    db::Recordset* rows = slot_rows.get();
    if (kind == kHourBeforeTag) {
      row_date = HourBeforeRowDate(build, run.slot.end);
      run.hour_before_row_date = row_date;
      if (IsCollectedTag(kind, collection)) {
        if (!hour_before_rows)
          hour_before_rows = OpenIntervalRows(*run.data, build.table, row_date);
        rows = hour_before_rows.get();
      }
    }
    if (!IsCollectedTag(kind, collection)) {
      groups.EndRow();
      tag.MoveNext();
      continue;
    }

    // A row that fails is dropped from its set.
    RunTagStep(tag, rows, [&] {
      FindOrAddIntervalRow(*rows, TagIdOf(tag), row_date);
      const RawValue v = RawDataGetValue(run.ReaderContext(), kind, collection, TagNameOf(tag),
                                         build.raw_failure_message);
      if (!v.missing) SetSlotValue(run, *rows, kind, v.value);
      rows->Update();
    });
    groups.EndRow();

    tag.MoveNext();
    if (run.raw_record_number == INT16_MAX) {
      throw Failure(err::kOverflow, ProgramName(), "Overflow: more than 32766 collected tags");
    }
    ++run.raw_record_number;
  }
  if (hour_before_rows) hour_before_rows->Close();
  slot_rows->Close();

  // The calculated tags read the slot's rows as the walk stored them, in
  // the same groups.
  groups.BeginRow();
  slot_rows = OpenIntervalRows(*run.data, build.table, run.slot.end);
  ProcessCalcTagsInterval(run, *slot_rows, groups);
  groups.Finish();
  slot_rows->Close();
}

}  // namespace velmori
