#include "core/business_calendar.h"

#include "core/config.h"

namespace velmori {

BusinessCalendar ReadBusinessCalendar() {
  BusinessCalendar c;
  c.day_start_hour = ReadConfigInt16("Nippou", "Hour");
  c.month_start_day = ReadConfigInt16("Geppou", "Day");
  c.year_start_month = ReadConfigInt16("Nenpou", "Month");
  return c;
}

}  // namespace velmori
