#include "interval/interval_pass.h"

#include <cstdint>
#include <memory>

#include "core/error_log.h"
#include "core/raw_data.h"
#include "core/run_stop.h"
#include "core/tag_fields.h"
#include "core/tag_step.h"
#include "interval/interval_calc.h"
#include "interval/interval_pulse.h"
#include "interval/interval_value.h"
#include "platform/error.h"

namespace velmori {
namespace {

// Writes DATA of the tag's pending row from the slot's reading.
void SetSlotValue(IntervalRun& run, db::Recordset& row, int16_t kind, double v) {
  const db::Recordset& tag = *run.tag_cursor;
  if (kind == kPulseTag) {
    IntegratePulseInterval(run, row, v);
    return;
  }
  row.SetField("DATA", RangeCheckedIntervalValue(v, tag.Field("最小値").AsDouble(),
                                                 tag.Field("最大値").AsDouble(), PatternOf(tag)));
}

}  // namespace

void AggregateInterval(IntervalRun& run) {
  const IntervalBuild& build = *run.build;
  db::Recordset& tag = *run.tag_cursor;

  tag.MoveFirst();
  run.raw_record_number = 1;
  while (!tag.Eof()) {
    StopIfAsked();
    const int16_t kind = TagKindOf(tag);
    const int16_t collection = CollectionKindOf(tag);
    DateTime row_date = run.slot.end;
    if (kind == kHourBeforeTag) {
      row_date = HourBeforeRowDate(build, run.slot.end);
      run.hour_before_row_date = row_date;
    }
    if (!IsCollectedTag(kind, collection)) {
      tag.MoveNext();
      continue;
    }

    // One query on the key per tag: the table holds every slot of years,
    // and the tag's row is all this step needs of it. A row that fails is
    // dropped with its set.
    RunTagStep(tag, nullptr, [&] {
      const int64_t tag_id = TagIdOf(tag);
      std::unique_ptr<db::Recordset> row =
          OpenIntervalTagRow(*run.data, build.table, row_date, tag_id);
      FindOrAddIntervalRow(*row, tag_id, row_date);
      const RawValue v = RawDataGetValue(run.ReaderContext(), kind, collection, TagNameOf(tag),
                                         build.raw_failure_message);
      if (!v.missing) SetSlotValue(run, *row, kind, v.value);
      row->Update();
      row->Close();
    });

    tag.MoveNext();
    if (run.raw_record_number == INT16_MAX) {
      throw Failure(err::kOverflow, ProgramName(), "Overflow: more than 32766 collected tags");
    }
    ++run.raw_record_number;
  }

  std::unique_ptr<db::Recordset> slot_rows = OpenIntervalRows(*run.data, build.table, run.slot.end);
  ProcessCalcTagsInterval(run, *slot_rows);
  slot_rows->Close();
}

}  // namespace velmori
