/*
 * Gives the interval passes what they need to read and write one slot's rows: a raw reader context
 * built from the run's state, a dynaset of a table's rows for one date, and a find-or-add step
 * that leaves a tag's row pending for the caller to fill and Update.
 */
#include "interval/interval_run_state.h"

#include <string>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "platform/process/program_folder.h"

namespace velmori {

RawReaderContext IntervalRun::ReaderContext() const {
  return RawReaderContext{ProgramFolder(), slot.end, raw_record_number, build->minutes, &raw_files};
}

std::unique_ptr<db::Recordset> OpenIntervalRows(db::Database& db, std::string_view table,
                                                DateTime date) {
  return db.OpenRecordset(RowsWhereSql(std::string(table), col::kDate), db::RecordsetType::kDynaset,
                          {date});
}

void FindOrAddIntervalRow(db::Recordset& rows, int64_t tag_id, DateTime date) {
  // Editing the found row instead of adding is what keeps a repeated run of the same slot at one
  // row per tag.
  if (FindPeriodRow(rows, tag_id)) {
    rows.Edit();
    return;
  }
  rows.AddNew();
  rows.SetField(col::kTagId, tag_id);
  rows.SetField(col::kDate, date);
}

}  // namespace velmori
