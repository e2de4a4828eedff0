#ifndef VELMORI_CORE_PASSES_SUMMARIZE_ROW_H_
#define VELMORI_CORE_PASSES_SUMMARIZE_ROW_H_

#include <vector>

#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// The fields a row summary reads and writes, by number: DATA_1 ..
// DATA_<slot_count>, TOTAL, AVE, MAX and MIN of a set of period rows, and
// the summary flags and pattern of the tag cursor. A pass that summarizes
// many rows of one set looks them up once.
struct SummaryFields {
  SummaryFields(const db::Recordset& rows, const db::Recordset& tags, int slot_count);

  std::vector<int> cells;
  int total, ave, max, min;
  int total_flag, ave_flag, max_flag, min_flag, pattern;
};

// Recomputes TOTAL, AVE, MAX and MIN of the current (pending) row of `row`
// over DATA_1 .. DATA_<slot_count>, with the flags and pattern of the tag
// on which the run's tag_cursor stands. The caller stores the row.
void SummarizeRow(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields);

inline void SummarizeRow(const AggregationRun& run, db::Recordset& row, int slot_count) {
  SummarizeRow(run, row, SummaryFields(row, *run.tag_cursor, slot_count));
}

inline void SummarizeRow(const AggregationRun& run, db::Recordset& row) {
  SummarizeRow(run, row, run.slot_count);
}

// Stores the pending row of `row` with its summary worked out over the row
// as the table holds it at that moment: another program (snapcount beside
// 集計) may have stored a cell of the same row since it was read, and a
// summary made without that cell would overwrite the one that has it.
void UpdateSummarized(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields);

inline void UpdateSummarized(const AggregationRun& run, db::Recordset& row, int slot_count) {
  UpdateSummarized(run, row, SummaryFields(row, *run.tag_cursor, slot_count));
}

inline void UpdateSummarized(const AggregationRun& run, db::Recordset& row) {
  UpdateSummarized(run, row, run.slot_count);
}

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_SUMMARIZE_ROW_H_
