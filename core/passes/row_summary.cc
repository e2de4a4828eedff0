#include "core/passes/row_summary.h"

#include "core/values/value_text.h"

namespace velmori {
namespace {

std::string SummaryText(bool on, double v, const NumberPattern& pattern) {
  if (!on) return "";
  std::string text = FormatValueText(v, pattern);
  if (text.size() > kSummaryMaxChars) return "";
  return text;
}

}  // namespace

void CellSums::Add(std::optional<std::string_view> cell) {
  switch (ClassifyCell(cell)) {
    case CellKind::kValue: {
      const double x = ReadCellValue(*cell);
      if (valid_ == 0) greatest_ = least_ = x;
      if (x >= greatest_) greatest_ = x;
      if (x <= least_) least_ = x;
      sum_ += x;
      ++valid_;
      break;
    }
    case CellKind::kInvalid: ++invalid_; break;
    case CellKind::kNone: break;
  }
}

Summary CellSums::Finish(SummaryFlags flags, std::string_view pattern) const {
  Summary s;
  if (valid_ == 0) {
    // One "*" alone leaves the summaries empty; two or more make them "*",
    // and the flags do not matter then.
    if (invalid_ >= 2) {
      const std::string star(kInvalidValueText);
      s = Summary{star, star, star, star};
    }
    return s;
  }
  // Taken apart once for the four texts.
  const NumberPattern parts(pattern);
  s.total = SummaryText(flags.total, sum_, parts);
  s.ave = SummaryText(flags.ave, sum_ / valid_, parts);
  s.max = SummaryText(flags.max, greatest_, parts);
  s.min = SummaryText(flags.min, least_, parts);
  return s;
}

Summary SummarizeCells(const std::vector<std::optional<std::string>>& cells, SummaryFlags flags,
                       std::string_view pattern) {
  CellSums sums;
  for (const std::optional<std::string>& cell : cells) sums.Add(cell);
  return sums.Finish(flags, pattern);
}

}  // namespace velmori
