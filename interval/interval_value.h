#ifndef VELMORI_INTERVAL_INTERVAL_VALUE_H_
#define VELMORI_INTERVAL_INTERVAL_VALUE_H_

// The number an interval row's DATA holds: a value rounded the way the
// tag's pattern (有効桁) shows it, or Null for no valid value.

#include <string>
#include <string_view>

#include "platform/db/db.h"

namespace velmori {

// The number a value's text in a tag's pattern stands for. Digit grouping
// is read through and a percent divided back; a zero is +0 whatever the
// sign of the value it came from.
double IntervalNumberOfText(std::string text);

// The number that `v` formatted with `pattern` stands for: 12.345 with
// "0.0" is 12.3, 0.125 with "0.00" is 0.13, 7.5 with "0" is 8.
double StoredIntervalNumber(double v, std::string_view pattern);

// Within min..max (both included, compared unrounded): the stored number;
// outside: Null.
db::Value RangeCheckedIntervalValue(double v, double min, double max, std::string_view pattern);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_VALUE_H_
