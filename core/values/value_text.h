#ifndef VELMORI_CORE_VALUES_VALUE_TEXT_H_
#define VELMORI_CORE_VALUES_VALUE_TEXT_H_

// The text form in which every value of the daily, monthly and yearly
// tables is stored: a number formatted with the tag's pattern (有効桁),
// "*" for an invalid value, and "" or Null for none.

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/format.h"

namespace velmori {

// The stored text of an invalid value.
inline constexpr std::string_view kInvalidValueText = "*";

// A valid value as stored: all integer digits, as many decimals as the
// pattern asks for, halves rounded away from zero.
std::string FormatValueText(double v, std::string_view pattern);
// The same with the pattern taken apart beforehand, for several values.
std::string FormatValueText(double v, const NumberPattern& pattern);

// Both bounds belong to the range. A tag whose minimum lies above its
// maximum has no valid value.
bool InRange(double v, double min, double max);

// The value's text when it lies in the tag's range, else "*".
std::string CheckedValueText(double v, double min, double max, std::string_view pattern);

enum class CellKind { kNone, kInvalid, kValue };

// Null and "" are no value, "*" is invalid, any other text is meant to be
// a number.
CellKind ClassifyCell(std::optional<std::string_view> cell);

// The number of a value cell. A text that is no number (typed in, or
// written with a pattern that groups digits) is a type-mismatch Failure
// naming the text: the tag's step fails rather than read it as something
// it is not.
double ReadCellValue(std::string_view text);

}  // namespace velmori

#endif  // VELMORI_CORE_VALUES_VALUE_TEXT_H_
