#ifndef VELMORI_CORE_PASSES_ROW_SUMMARY_H_
#define VELMORI_CORE_PASSES_ROW_SUMMARY_H_

// TOTAL, AVE, MAX and MIN of one row of the daily, monthly or yearly table,
// computed from the stored texts of its value cells: from the texts alone,
// and over a period row that a pass stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG of the tag.
struct SummaryFlags {
  bool total = false;
  bool ave = false;
  bool max = false;
  bool min = false;
};

struct Summary {
  std::string total;
  std::string ave;
  std::string max;
  std::string min;

  friend bool operator==(const Summary&, const Summary&) = default;
};

// A summary text is stored only when it fits this many characters;
// longer ones are stored as "".
inline constexpr size_t kSummaryMaxChars = 12;

// The sums of a row's cells, taken one cell at a time where the cells lie.
// SummarizeCells below is Add for each cell, then Finish.
class CellSums {
 public:
  // A cell's text, nullopt for Null. A text that is no number is a
  // type-mismatch Failure.
  void Add(std::optional<std::string_view> cell);
  Summary Finish(SummaryFlags flags, std::string_view pattern) const;

 private:
  int16_t valid_ = 0;
  int16_t invalid_ = 0;
  double sum_ = 0;
  double greatest_ = 0;
  double least_ = 0;
};

// `cells` are DATA_1 .. DATA_<slot_count> of the row (nullopt for Null).
// The summaries use the cells as stored, already rounded to the pattern;
// AVE divides by the number of valid cells only. Without a valid cell all
// four are "" - or "*" when two or more cells are "*", whatever the flags.
// A cell that is no number is a type-mismatch Failure, raised before any
// result exists, so the row keeps its former summaries.
Summary SummarizeCells(const std::vector<std::optional<std::string>>& cells, SummaryFlags flags,
                       std::string_view pattern);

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

#endif  // VELMORI_CORE_PASSES_ROW_SUMMARY_H_
