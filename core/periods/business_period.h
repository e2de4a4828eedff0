#ifndef VELMORI_CORE_PERIODS_BUSINESS_PERIOD_H_
#define VELMORI_CORE_PERIODS_BUSINESS_PERIOD_H_

// The business day, month and year that an hour belongs to, with the
// columns it fills in the daily, monthly and yearly tables. A business day
// begins with the hour that ends at the configured hour, a business month
// on the configured day, a business year in the configured month; each
// period is keyed by the calendar date on which it begins.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/periods/business_calendar.h"
#include "platform/text/datetime.h"

namespace velmori {

// The slot and retention arithmetic works in 16-bit integers; a result that
// does not fit is the overflow it always was, not a silently wrapped column.
int16_t To16(int32_t v);

struct BusinessPeriods {
  std::string day_key;           // "yyyy/m/d", the row key in D_DDAT
  int16_t hour_slot = 0;         // DATA_n of the hour in the day row
  std::string month_key;         // "yyyy/m", the row key in D_MDAT
  int16_t month_slot_count = 0;  // cells a month row summary covers
  int16_t day_slot = 0;          // DATA_n of the business day in the month row
  std::string year_key;          // "yyyy", the row key in D_YDAT
  int16_t month_slot = 0;        // DATA_n of the business month in the year row
};

// The periods of the hour that ends at `slot_end` (only its date and hour
// count) in `calendar`. The slot arithmetic is 16-bit as the stored
// settings are: a result outside -32768..32767 is an overflow Failure.
// Starts outside their ranges give columns the tables do not have; that is
// for the caller to meet.
BusinessPeriods ComputeBusinessPeriods(DateTime slot_end, const BusinessCalendar& calendar);

// Keys as the tables store them: four-digit year, month and day without
// leading zeros.
std::string DayKey(DateTime day);
std::string MonthKey(int year, int month);
std::string YearKey(int year);

// A day key ("yyyy/m/d") read back as the midnight of its day. A text that
// names no day is a type-mismatch Failure, as reading it as a date always
// was.
DateTime ParseDayKey(std::string_view key);

// A month key ("yyyy/m") read back as the midnight of the month's first
// day; a text that names no month is a type-mismatch Failure.
DateTime ParseMonthKey(std::string_view key);

}  // namespace velmori

#endif  // VELMORI_CORE_PERIODS_BUSINESS_PERIOD_H_
