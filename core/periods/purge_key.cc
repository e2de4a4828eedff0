/*
 * Turns the current business day, month and year keys into the oldest key to purge by stepping
 * back whole 365-day years: the day and month keys step back in days, the year key in years.
 */
#include "core/periods/purge_key.h"

#include <limits>

#include "core/periods/business_period.h"
#include "platform/base/error.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

// The retention in days is a 16-bit product, which bounds it to 89 years.
int16_t RetentionDays(int16_t years) { return To16(int32_t{years} * 365); }

}  // namespace

std::string ExpiredDayKey(const std::string& business_day_key, int16_t years) {
  const int16_t days = RetentionDays(years);
  return DayKey(AddDays(ParseDayKey(business_day_key), -days));
}

std::string ExpiredMonthKey(const std::string& business_month_key, int16_t years) {
  const int16_t days = RetentionDays(years);
  const CivilTime c = ToCivil(AddDays(ParseMonthKey(business_month_key), -days));
  return MonthKey(c.year, c.month);
}

std::string ExpiredYearKey(const std::string& business_year_key, int16_t years) {
  // The result is discarded: the call is here only so that a retention which overflows fails for
  // the year key as it does for the other two.
  RetentionDays(years);
  return std::to_string(To16(ToInt16(business_year_key) - years));
}

}  // namespace velmori
