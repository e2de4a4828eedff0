#ifndef VELMORI_CORE_SUMMARIZE_ROW_H_
#define VELMORI_CORE_SUMMARIZE_ROW_H_

#include "core/aggregation_run.h"
#include "platform/db.h"

namespace velmori {

// Recomputes TOTAL, AVE, MAX and MIN of the current (pending) row of `row`
// over DATA_1 .. DATA_<slot_count>, with the flags and pattern of the tag
// on which the run's tag_cursor stands. The caller stores the row.
void SummarizeRow(const AggregationRun& run, db::Recordset& row, int slot_count);

inline void SummarizeRow(const AggregationRun& run, db::Recordset& row) {
  SummarizeRow(run, row, run.slot_count);
}

// Stores the pending row of `row` with its summary worked out over the row
// as the table holds it at that moment: another program (snapcount beside
// 集計) may have stored a cell of the same row since it was read, and a
// summary made without that cell would overwrite the one that has it.
void UpdateSummarized(const AggregationRun& run, db::Recordset& row, int slot_count);

inline void UpdateSummarized(const AggregationRun& run, db::Recordset& row) {
  UpdateSummarized(run, row, run.slot_count);
}

}  // namespace velmori

#endif  // VELMORI_CORE_SUMMARIZE_ROW_H_
