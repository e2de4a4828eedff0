#ifndef VELMORI_CORE_SUMMARIZE_ROW_H_
#define VELMORI_CORE_SUMMARIZE_ROW_H_

#include "core/aggregation_run.h"
#include "platform/db.h"

namespace velmori {

// Recomputes TOTAL, AVE, MAX and MIN of the current (pending) row of `row`
// over DATA_1 .. DATA_<slot_count>, with the flags and pattern of the tag
// on which the run's TagCursor stands. The caller stores the row.
void SummarizeRow(const AggregationRun& run, db::Recordset& row, int slot_count);

inline void SummarizeRow(const AggregationRun& run, db::Recordset& row) {
  SummarizeRow(run, row, run.slot_count);
}

}  // namespace velmori

#endif  // VELMORI_CORE_SUMMARIZE_ROW_H_
