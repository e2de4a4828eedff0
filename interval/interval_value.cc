/*
 * Turns a reading into the number an interval row's DATA stores: formatted with the tag's pattern
 * and parsed back, or Null when it lies outside min..max.
 */
#include "interval/interval_value.h"

#include <string>

#include "core/values/value_text.h"
#include "platform/text/format.h"

namespace velmori {

double IntervalNumberOfText(std::string text) {
  std::erase(text, ',');
  double number = Val(text);
  if (text.find('%') != std::string::npos) number /= 100;
  // A negative value rounded to zero compares equal to 0, so it is stored as +0.
  return number == 0 ? 0.0 : number;
}

double StoredIntervalNumber(double v, std::string_view pattern) {
  return IntervalNumberOfText(FormatValueText(v, pattern));
}

db::Value RangeCheckedIntervalValue(double v, double min, double max, std::string_view pattern) {
  if (!InRange(v, min, max)) return db::Value();
  return StoredIntervalNumber(v, pattern);
}

}  // namespace velmori
