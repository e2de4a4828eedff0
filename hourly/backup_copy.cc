/*
 * Copies one hour of every tag's daily row from the data database into the backup database's row
 * for the same business day, together with the four summary columns, adding backup rows that are
 * missing. Both sides open the same shared SQL: the data side as a snapshot to read and the backup
 * side as a dynaset to write. For a tag of the hour-before kind, the slot before the run's hour is
 * copied as well. At slot 1 it copies the previous business day's slot 24 row instead.
 */
#include "hourly/backup_copy.h"

#include <memory>
#include <string>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/periods/business_period.h"
#include "core/run/run_stop.h"
#include "core/tags/tag_fields.h"

namespace velmori {
namespace {

using db::RecordsetType;

// These summaries are copied with every slot so that the backup row's summaries match the data
// row's.
constexpr const char* kSummaries[] = {col::kTotal, col::kAverage, col::kMaximum, col::kMinimum};

void CopyCells(const db::Recordset& from, db::Recordset& to, const std::string& cell) {
  to.SetField(cell, from.Field(cell));
  for (const char* s : kSummaries) to.SetField(s, from.Field(s));
}

bool IsHourBeforeTag(db::Recordset& tag_cursor, int64_t tag_id) {
  // A tag the cursor cannot find counts as not hour-before.
  tag_cursor.FindFirst(col::kTagId, db::Value(tag_id));
  return !tag_cursor.NoMatch() && TagKindOf(tag_cursor) == kHourBeforeTag;
}

// The previous business day's last hour of an hour-before tag, as the hour
// pass left it in the data database.
void CopyPreviousDayLastHour(AggregationRun& run, int64_t tag_id) {
  const std::string prev_key = PreviousDayKey(run.periods.day_key);
  const std::string& sql = DayRowOfTagSql();
  auto from = run.data->OpenRecordset(sql, RecordsetType::kSnapshot, {prev_key, tag_id});
  // With no previous-day row in the data database, nothing is copied and no backup row is made.
  if (from->RecordCount() == 0) return;
  from->MoveFirst();
  auto to = run.backup->OpenRecordset(sql, RecordsetType::kDynaset, {prev_key, tag_id});
  FindOrAddPeriodRow(*to, tag_id, prev_key);
  CopyCells(*from, *to, SlotField(24));
  to->Update();
}

}  // namespace

void CopyHourToBackup(AggregationRun& run) {
  const std::string& key = run.periods.day_key;
  const int hour_slot = run.periods.hour_slot;
  const std::string& sql = DayRowsSql();
  auto rows = run.backup->OpenRecordset(sql, RecordsetType::kDynaset, {key});
  auto source = run.data->OpenRecordset(sql, RecordsetType::kSnapshot, {key});

  // A business day without rows has nothing to copy.
  if (source->RecordCount() > 0) source->MoveFirst();
  while (!source->Eof()) {
    StopIfAsked();
    const int64_t tag_id = source->Field(col::kTagId).AsInteger();
    FindOrAddPeriodRow(*rows, tag_id, key);
    CopyCells(*source, *rows, SlotField(hour_slot));
    const bool hour_before = IsHourBeforeTag(*run.tag_cursor, tag_id);
    // At hour slot 5 this also copies slot 4; slot 1 has no earlier slot in today's row and is
    // handled after the Update.
    if (hour_before && hour_slot >= 2) {
      const std::string earlier = SlotField(hour_slot - 1);
      rows->SetField(earlier, source->Field(earlier));
    }
    rows->Update();
    // This runs after rows->Update, so today's backup row is written before another backup
    // recordset opens.
    if (hour_before && hour_slot == 1) CopyPreviousDayLastHour(run, tag_id);
    source->MoveNext();
  }
  rows->Close();
  source->Close();
}

}  // namespace velmori
