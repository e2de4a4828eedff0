/*
 * Reads the day, month and year starts from the configuration into a BusinessCalendar, one key
 * after another.
 */
#include "core/periods/business_calendar.h"

#include "core/config/config.h"

namespace velmori {

BusinessCalendar ReadBusinessCalendar() {
  BusinessCalendar c;
  c.day_start_hour = ReadConfigInt16(keys::kDayStartHour);
  c.month_start_day = ReadConfigInt16(keys::kMonthStartDay);
  c.year_start_month = ReadConfigInt16(keys::kYearStartMonth);
  return c;
}

}  // namespace velmori
