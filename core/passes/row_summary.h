#ifndef VELMORI_CORE_PASSES_ROW_SUMMARY_H_
#define VELMORI_CORE_PASSES_ROW_SUMMARY_H_

// TOTAL, AVE, MAX and MIN of one row of the daily, monthly or yearly table,
// computed from the stored texts of its value cells.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_ROW_SUMMARY_H_
