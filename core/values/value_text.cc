/*
 * Formats, range-checks, classifies and reads back the stored text of table values. Both
 * FormatValueText overloads hand off to FormatNumber.
 */
#include "core/values/value_text.h"

#include "platform/base/error.h"

namespace velmori {

std::string FormatValueText(double v, std::string_view pattern) { return FormatNumber(v, pattern); }

std::string FormatValueText(double v, const NumberPattern& pattern) {
  return FormatNumber(v, pattern);
}

// A NaN value compares false on both sides, so it is never in range.
bool InRange(double v, double min, double max) { return min <= v && v <= max; }

std::string CheckedValueText(double v, double min, double max, std::string_view pattern) {
  if (!InRange(v, min, max)) return std::string(kInvalidValueText);
  return FormatValueText(v, pattern);
}

CellKind ClassifyCell(std::optional<std::string_view> cell) {
  if (!cell.has_value() || cell->empty()) return CellKind::kNone;
  // Only an exact "*" is invalid. "**" falls through to kValue and fails later, in ReadCellValue.
  if (*cell == kInvalidValueText) return CellKind::kInvalid;
  return CellKind::kValue;
}

double ReadCellValue(std::string_view text) {
  // Said with the text, so the log line leads to the cell.
  const std::optional<double> v = NumericValue(text);
  if (!v.has_value()) {
    throw Failure(err::kTypeMismatch, "", "型が一致しません。 (" + std::string(text) + ")");
  }
  return *v;
}

}  // namespace velmori
