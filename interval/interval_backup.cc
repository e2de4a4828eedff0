/*
 * Copies one slot's interval rows from the data database into the backup and deletes rows past a
 * retention cut-off. CopyIntervalToBackup calls CopyIntervalRows for the slot's end and, when it
 * differs, for the hour-before row date. PurgeOldIntervalRows takes its cut-off from
 * IntervalPurgeCutoff and runs on the database chosen by the target.
 */
#include "interval/interval_backup.h"

#include <memory>
#include <string>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/periods/business_period.h"
#include "core/run/run_stop.h"

namespace velmori {

void CopyIntervalRows(IntervalRun& run, DateTime date) {
  const std::string_view table = run.build->table;
  std::unique_ptr<db::Recordset> target = OpenIntervalRows(*run.backup, table, date);
  std::unique_ptr<db::Recordset> source = run.data->OpenRecordset(
      RowsWhereSql(std::string(table), col::kDate), db::RecordsetType::kSnapshot, {date});
  // MoveFirst is called only when the snapshot has rows; with none, the loop below ends at the
  // first Eof check.
  if (source->RecordCount() > 0) source->MoveFirst();
  while (!source->Eof()) {
    // Checked before each row, so a stop can end the copy between rows.
    StopIfAsked();
    FindOrAddIntervalRow(*target, source->Field(col::kTagId).AsInteger(), date);
    target->SetField(col::kData, source->Field(col::kData));
    target->Update();
    source->MoveNext();
  }
  target->Close();
  source->Close();
}

void CopyIntervalToBackup(IntervalRun& run) {
  CopyIntervalRows(run, run.slot.end);
  // Skipped when the date is the slot's end, so the same rows are not copied twice.
  if (run.hour_before_row_date && *run.hour_before_row_date != run.slot.end) {
    CopyIntervalRows(run, *run.hour_before_row_date);
  }
}

DateTime IntervalPurgeCutoff(DateTime slot_end, int16_t years) {
  // The product is formed in 32 bits before To16 narrows it. For example, 2 years gives 730 days.
  const int16_t days = To16(int32_t{years} * 365);
  return AddDays(DateOnly(slot_end), -days);
}

void PurgeOldIntervalRows(IntervalRun& run, int16_t years, Target target) {
  const DateTime cutoff = IntervalPurgeCutoff(run.slot.end, years);
  run.Db(target).Execute(
      "DELETE FROM " + std::string(run.build->table) + " WHERE " + col::kDate + " <= ?", {cutoff});
}

}  // namespace velmori
