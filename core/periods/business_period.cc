#include "core/periods/business_period.h"

#include <cstdio>
#include <limits>

#include "platform/base/error.h"

namespace velmori {

int16_t To16(int32_t v) {
  if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
    throw Failure(err::kOverflow, "", "Overflow");
  }
  return static_cast<int16_t>(v);
}

namespace {

[[noreturn]] void NotADate() { throw Failure(err::kTypeMismatch, "", "Type mismatch"); }

// Reads up to `max_digits` decimal digits at `*pos`; false when none.
bool ReadNumber(std::string_view text, size_t* pos, size_t max_digits, int* out) {
  size_t start = *pos;
  int v = 0;
  while (*pos < text.size() && *pos - start < max_digits && text[*pos] >= '0' &&
         text[*pos] <= '9') {
    v = v * 10 + (text[*pos] - '0');
    ++*pos;
  }
  *out = v;
  return *pos > start;
}

// "y/m" or "y/m/d" (with_day); the whole text must be used.
bool SplitKey(std::string_view text, bool with_day, int* y, int* m, int* d) {
  size_t pos = 0;
  if (!ReadNumber(text, &pos, 4, y)) return false;
  if (pos >= text.size() || text[pos++] != '/') return false;
  if (!ReadNumber(text, &pos, 2, m)) return false;
  *d = 1;
  if (with_day) {
    if (pos >= text.size() || text[pos++] != '/') return false;
    if (!ReadNumber(text, &pos, 2, d)) return false;
  }
  if (pos != text.size()) return false;
  return *y >= 1 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= DaysInMonth(*y, *m);
}

}  // namespace

std::string DayKey(DateTime day) {
  const CivilTime c = ToCivil(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%d/%d", c.year, c.month, c.day);
  return buf;
}

std::string MonthKey(int year, int month) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d/%d", year, month);
  return buf;
}

std::string YearKey(int year) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", year);
  return buf;
}

DateTime ParseDayKey(std::string_view key) {
  int y, m, d;
  if (!SplitKey(key, true, &y, &m, &d)) NotADate();
  return MakeDateTime(y, m, d);
}

DateTime ParseMonthKey(std::string_view key) {
  int y, m, d;
  if (!SplitKey(key, false, &y, &m, &d)) NotADate();
  return MakeDateTime(y, m, 1);
}

BusinessPeriods ComputeBusinessPeriods(DateTime slot_end, const BusinessCalendar& calendar) {
  BusinessPeriods p;
  const CivilTime end = ToCivil(slot_end);

  // The day: an hour that ends before the configured hour still belongs to
  // the business day that began the calendar day before.
  const int16_t h = static_cast<int16_t>(end.hour);
  DateTime day = DateOnly(slot_end);
  if (h >= calendar.day_start_hour) {
    p.hour_slot = To16(h + 1 - calendar.day_start_hour);
  } else {
    day = AddDays(day, -1);
    p.hour_slot = To16(h + 25 - calendar.day_start_hour);
  }
  p.day_key = DayKey(day);

  // The month: before the configured day the business month began in the
  // month before. `slot_end` less 26 days lies in that month, because the
  // business day then falls on the 24th at the latest.
  const CivilTime d = ToCivil(day);
  const int16_t day_of_month = static_cast<int16_t>(d.day);
  int year = d.year;
  int month = d.month;
  if (day_of_month >= calendar.month_start_day) {
    p.month_slot_count = To16(DaysInMonth(year, month));
    p.day_slot = To16(day_of_month + 1 - calendar.month_start_day);
  } else {
    const CivilTime before = ToCivil(AddDays(slot_end, -26));
    year = before.year;
    month = before.month;
    p.month_slot_count = To16(DaysInMonth(year, month));
    p.day_slot = To16(To16(day_of_month + p.month_slot_count - calendar.month_start_day) + 1);
  }
  p.month_key = MonthKey(year, month);

  // The year: months before the configured month belong to the business
  // year that began the year before, taken as the year of `slot_end` less 365
  // days.
  const int16_t m = static_cast<int16_t>(month);
  if (m >= calendar.year_start_month) {
    p.year_key = YearKey(year);
    p.month_slot = To16(m + 1 - calendar.year_start_month);
  } else {
    p.year_key = YearKey(ToCivil(AddDays(slot_end, -365)).year);
    p.month_slot = To16(m + 13 - calendar.year_start_month);
  }
  return p;
}

}  // namespace velmori
