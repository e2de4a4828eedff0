#include "autoprint/hour_minute.h"

#include <cstdlib>

#include "platform/text/format.h"

namespace velmori {

std::string FormatHourMinute(double minutes, bool digit_grouping) {
  // Rounds halves to the even neighbour and fails beyond the 32-bit range.
  const int32_t m = ToInt32Rounded(minutes);
  // Both parts truncate toward zero, so the minutes keep the sign of m.
  const int32_t hours = m / 60;
  const int32_t rest = m - 60 * hours;

  std::string text;
  if (minutes >= 60000 && digit_grouping) {
    text = FormatNumber(hours, "#,###");
  } else {
    text = std::to_string(hours);
  }
  text += ':';
  if (rest < 0) text += '-';
  const int32_t digits = std::abs(rest);
  if (digits < 10) text += '0';
  text += std::to_string(digits);
  return text;
}

}  // namespace velmori
