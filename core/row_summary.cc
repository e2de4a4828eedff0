/*
 * Sums up one row of text cells into total, average, maximum and minimum texts. Value cells feed
 * the figures, invalid cells are only counted and empty cells are skipped. Each figure is
 * formatted with the pattern only when its flag is set.
 */
#include "core/row_summary.h"

#include <cstdint>

#include "core/value_text.h"

namespace velmori {
namespace {

std::string SummaryText(bool on, double v, std::string_view pattern) {
  if (!on) return "";
  std::string text = FormatValueText(v, pattern);
  // A text longer than kSummaryMaxChars gives an empty summary rather than a shortened one.
  if (text.size() > kSummaryMaxChars) return "";
  return text;
}

}  // namespace

Summary SummarizeCells(const std::vector<std::optional<std::string>>& cells, SummaryFlags flags,
                       std::string_view pattern) {
  int16_t valid = 0;
  int16_t invalid = 0;
  double sum = 0;
  double greatest = 0;
  double least = 0;
  for (const std::optional<std::string>& cell : cells) {
    switch (ClassifyCell(cell)) {
      case CellKind::kValue: {
        const double x = ReadCellValue(*cell);
        // The first value seeds both extremes, so the zeros they start from never win when every
        // value is negative or every value is positive.
        if (valid == 0) greatest = least = x;
        if (x >= greatest) greatest = x;
        if (x <= least) least = x;
        sum += x;
        ++valid;
        break;
      }
      case CellKind::kInvalid:
        ++invalid;
        break;
      case CellKind::kNone:
        break;
    }
  }

  Summary s;
  if (valid == 0) {
    // One "*" alone leaves the summaries empty; two or more make them "*",
    // and the flags do not matter then.
    if (invalid >= 2) {
      const std::string star(kInvalidValueText);
      s = Summary{star, star, star, star};
    }
    return s;
  }
  s.total = SummaryText(flags.total, sum, pattern);
  // The average divides by the value cells only, so 2, an invalid cell and 4 give 3.
  s.ave = SummaryText(flags.ave, sum / valid, pattern);
  s.max = SummaryText(flags.max, greatest, pattern);
  s.min = SummaryText(flags.min, least, pattern);
  return s;
}

}  // namespace velmori
