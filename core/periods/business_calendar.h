#ifndef VELMORI_CORE_PERIODS_BUSINESS_CALENDAR_H_
#define VELMORI_CORE_PERIODS_BUSINESS_CALENDAR_H_

// Where the installation's business day, month and year begin. The
// aggregation runs file their hours by it and autoprint labels its reports
// by it, so every program reads it here.

#include <cstdint>

#include "core/config/config_reads.h"

namespace velmori {

struct BusinessCalendar {
  int16_t day_start_hour = 1;    // [Nippou] Hour: the day's first hour ends then, 1-24
  int16_t month_start_day = 1;   // [Geppou] Day: 1-25
  int16_t year_start_month = 1;  // [Nenpou] Month: 1-12
};

// Reads [Nippou] Hour, [Geppou] Day and [Nenpou] Month, in this order, as
// 16-bit numbers. An empty key or one that is no number fails like any
// numeric key: the first such key ends the read. Nothing is range-checked.
BusinessCalendar ReadBusinessCalendar();
inline constexpr KeyList<3> kBusinessCalendarKeys = {&keys::kDayStartHour, &keys::kMonthStartDay,
                                                     &keys::kYearStartMonth};

}  // namespace velmori

#endif  // VELMORI_CORE_PERIODS_BUSINESS_CALENDAR_H_
