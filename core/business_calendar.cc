#include "core/business_calendar.h"

#include "core/config.h"

namespace velmori {

BusinessCalendar ReadBusinessCalendar() {
  BusinessCalendar c;
  c.day_start_hour = ReadConfigInt16(keys::kNippouHour);
  c.month_start_day = ReadConfigInt16(keys::kGeppouDay);
  c.year_start_month = ReadConfigInt16(keys::kNenpouMonth);
  return c;
}

}  // namespace velmori
