#include "core/hour_pass/hour_pass.h"

#include <memory>
#include <string>
#include <vector>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/hour_pass/excel_tags.h"
#include "core/hour_pass/odbc_tags.h"
#include "core/hour_pass/tag_kind_passes.h"
#include "core/log/error_log.h"
#include "core/passes/pulse.h"
#include "core/passes/row_summary.h"
#include "core/periods/business_period.h"
#include "core/run/tag_step.h"
#include "core/run/write_groups.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/values/value_text.h"
#include "platform/base/error.h"
#include "platform/process/program_folder.h"

namespace velmori {
namespace {

using db::RecordsetType;

std::unique_ptr<db::Recordset> OpenDayRows(db::Database& db, const std::string& day_key) {
  return db.OpenRecordset(DayRowsSql(), RecordsetType::kDynaset, {day_key});
}

// An hour-before tag's value at the business day's first hour belongs to
// the last hour of the previous business day. That row is only completed,
// never created.
void WritePreviousDayLastHour(AggregationRun& run, const std::string& text) {
  const std::string prev_key = PreviousDayKey(run.periods.day_key);
  auto prev = run.data->OpenRecordset(DayRowOfTagSql(), RecordsetType::kDynaset,
                                      {prev_key, TagIdOf(*run.tag_cursor)});
  if (prev->RecordCount() > 0) {
    prev->MoveFirst();
    prev->Edit();
    prev->SetField(SlotField(24), text);
    UpdateSummarized(run, *prev, 24);
  }
  prev->Close();
}

// The hour's cell of the collected tag on the tag cursor, its summaries,
// and for a counter the memory with it: stored together or not at all.
// `raw`: the pass's reader context, set to the tag's record here.
void AggregateCollectedTag(AggregationRun& run, db::Recordset& rows, db::Recordset* memory,
                           const HourPassHooks& hooks, const TagColumns& columns,
                           const SummaryFields& summary, RawReaderContext& raw, int16_t kind,
                           int16_t collection) {
  const db::Recordset& tag = *run.tag_cursor;
  const int16_t hour_slot = run.periods.hour_slot;
  FindOrAddPeriodRow(rows, columns.Id(tag), run.periods.day_key);

  RawValue hour;
  if (hooks.read_value) {
    hour = hooks.read_value(run, kind, collection, columns.Name(tag));
  } else {
    raw.record_number = run.raw_record_number;
    hour = RawDataGetValue(raw, kind, collection, columns.Name(tag), run.raw_failure_message);
  }
  CounterMemoryWrite memory_write;
  bool summarize = false;
  if (!hour.missing) {
    const double v = hour.value;
    switch (kind) {
      case kNormalTag:
      case kRunTimeTag:
        rows.SetField(SlotField(hour_slot), RangeCheckedText(tag, v));
        summarize = true;
        break;
      case kPulseTag:
        if (hooks.integrate_pulse) {
          hooks.integrate_pulse(run, rows, v);
        } else {
          memory_write = IntegratePulse(run, *memory, rows, v);
        }
        summarize = true;
        break;
      case kHourBeforeTag:
        if (hour_slot >= 2) {
          rows.SetField(SlotField(hour_slot - 1), RangeCheckedText(tag, v));
          summarize = true;
        } else {
          WritePreviousDayLastHour(run, RangeCheckedText(tag, v));
        }
        break;
      default:  // power factor and unknown kinds: the row only
        break;
    }
  }
  try {
    if (summarize) {
      UpdateSummarized(run, rows, summary);
    } else {
      rows.Update();
    }
  } catch (...) {
    if (memory != nullptr) memory_write.Undo(*memory);
    throw;
  }
}

// Per row of the master, in the cursor's order, the TAG_ID of a collected
// tag, whose rows the pass writes, and Null for any other. A tag whose
// kind codes cannot be read is taken as collected: the pass ends at it.
std::vector<db::Value> CollectedTagIds(db::Recordset& tag, const TagColumns& columns) {
  std::vector<db::Value> ids;
  if (tag.RecordCount() == 0) return ids;
  for (tag.MoveFirst(); !tag.Eof(); tag.MoveNext()) {
    bool collected = true;
    try {
      collected = IsCollectedTag(columns.Kind(tag), columns.Collection(tag));
    } catch (const Failure&) {
    }
    if (collected) {
      ids.emplace_back(columns.Id(tag));
    } else {
      ids.emplace_back();
    }
  }
  return ids;
}

}  // namespace

std::string RangeCheckedText(const db::Recordset& tag, double v) {
  return CheckedValueText(v, LowerLimitOf(tag), UpperLimitOf(tag), PatternOf(tag));
}

void AggregateHour(AggregationRun& run, const HourPassHooks& hooks) {
  PrepareExcelLink(run);
  // A program with its own counter routine keeps its hands off the memory.
  const bool own_memory = !hooks.integrate_pulse;
  // Every row of the master counts towards its group's pause, collected or
  // not; a group's counter memory is committed before its cells.
  WriteGroups groups([&run](int tag_rows) { PauseBetweenRows(run, tag_rows); },
                     own_memory ? run.master : nullptr, *run.data);
  // The sets are read within the first group's transactions, so that no
  // row of them needs reading again before it is written.
  groups.BeginRow();
  auto rows = OpenDayRows(*run.data, run.periods.day_key);
  std::unique_ptr<db::Recordset> memory;
  if (own_memory) memory = run.master->OpenRecordset(tbl::kCounterMemory, RecordsetType::kDynaset);
  db::Recordset& tag = *run.tag_cursor;
  const TagColumns columns(tag);
  const SummaryFields summary(*rows, tag, run.slot_count);
  // Made once for the pass: only the record number changes from tag to tag.
  RawReaderContext raw{ProgramFolder(), run.slot_end, 1, run.interval_minutes, &run.raw_files};
  // A group's rows and memory rows are read in one go as it opens.
  const std::vector<db::Value> tag_ids = CollectedTagIds(tag, columns);
  groups.SetGroupReader([&](int first_row) {
    const std::vector<db::Value> ids = GroupKeys(tag_ids, first_row);
    rows->ReadAgain(rows->FieldIndex(col::kTagId), ids);
    if (memory) memory->ReadAgain(memory->FieldIndex(col::kTagId), ids);
  });

  tag.MoveFirst();
  run.raw_record_number = 1;
  while (!tag.Eof()) {
    groups.BeginRow();
    const int16_t kind = columns.Kind(tag);
    const int16_t collection = columns.Collection(tag);
    if (IsCollectedTag(kind, collection)) {
      RunTagStep(tag, rows.get(), [&] {
        AggregateCollectedTag(run, *rows, memory.get(), hooks, columns, summary, raw, kind,
                              collection);
      });
      if (run.raw_record_number == INT16_MAX) {
        throw Failure(err::kOverflow, ProgramName(), "Overflow: more than 32766 collected tags");
      }
      ++run.raw_record_number;
    }
    groups.EndRow();
    tag.MoveNext();
  }
  groups.Finish();

  RunTagKindPasses(run, *rows, hooks.tag_kind_passes);
  if (memory) memory->Close();
  rows->Close();
}

std::vector<ConfigReading> HourPassConfigReads() {
  return {{kLinkWorkbookKeys, [] { LinkWorkbookName(); }},
          {kOdbcSourceKeys, [] { OdbcSourceName(); }}};
}

}  // namespace velmori
