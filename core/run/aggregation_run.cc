/*
 * Helpers for an aggregation run: the period key that its slot count selects, pauses between rows
 * that respect a stop request, and finding or adding a tag's row in a period recordset.
 */
#include "core/run/aggregation_run.h"

#include "core/databases/schema_names.h"
#include "core/run/run_stop.h"
#include "platform/process/stop_signal.h"

namespace velmori {

const std::string& AggregationRun::PeriodKey() const {
  if (slot_count == 24) return periods.day_key;
  if (slot_count == 12) return periods.year_key;
  return periods.month_key;
}

void PauseBetweenRows(const AggregationRun& run, int rows) {
  // The pause grows with the number of rows just handled, and the stop check after it ends the run
  // at a row boundary.
  SleepUnlessStopped(run.pause * rows);
  StopIfAsked();
}

std::string PreviousDayKey(const std::string& day_key) {
  return DayKey(AddDays(ParseDayKey(day_key), -1));
}

std::string SlotField(int slot) { return col::kSlotPrefix + std::to_string(slot); }

bool FindPeriodRow(db::Recordset& rows, int64_t tag_id) {
  // An empty recordset returns early, before FindFirst is ever called on it.
  if (rows.RecordCount() == 0) return false;
  rows.FindFirst(col::kTagId, db::Value(tag_id));
  return !rows.NoMatch();
}

// Leaves the recordset in edit or add mode with the tag and date set, ready for the caller to fill
// the slot fields.
void FindOrAddPeriodRow(db::Recordset& rows, int64_t tag_id, const std::string& key) {
  if (FindPeriodRow(rows, tag_id)) {
    rows.Edit();
    return;
  }
  rows.AddNew();
  rows.SetField(col::kTagId, tag_id);
  rows.SetField(col::kDate, key);
}

}  // namespace velmori
