#ifndef VELMORI_PLATFORM_DATETIME_H_
#define VELMORI_PLATFORM_DATETIME_H_

#include <cstdint>
#include <string>

namespace velmori {

// A wall-clock date and time to the second, with no time zone: the plant
// reports in its local time, and every stored date-time is local.
// Seconds counted from 1970-01-01 00:00:00 in that local calendar.
struct DateTime {
  int64_t seconds = 0;

  friend bool operator==(DateTime a, DateTime b) { return a.seconds == b.seconds; }
  friend auto operator<=>(DateTime a, DateTime b) { return a.seconds <=> b.seconds; }
};

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 Sunday .. 6 Saturday
};

// Builds a date-time; out-of-range parts carry over as a date serial does
// (month 13 is January of the next year, day 0 the last day of the month
// before, hour 24 the next midnight).
DateTime MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
CivilTime ToCivil(DateTime t);

inline DateTime AddSeconds(DateTime t, int64_t s) { return DateTime{t.seconds + s}; }
inline DateTime AddMinutes(DateTime t, int64_t m) { return AddSeconds(t, m * 60); }
inline DateTime AddHours(DateTime t, int64_t h) { return AddSeconds(t, h * 3600); }
inline DateTime AddDays(DateTime t, int64_t d) { return AddSeconds(t, d * 86400); }
DateTime DateOnly(DateTime t);  // midnight of t's day
int DaysInMonth(int year, int month);

// The years every date the programs store, log or are given lies in: the
// stored keys hold four-digit years, and the programs reach back up to 89
// years from a date they are given (the longest retention), so from the
// year 100 on every date they derive has four digits too.
inline constexpr int kFirstUsableYear = 100;
inline constexpr int kLastUsableYear = 9999;

// The local clock. For demonstrations and whole-program tests the
// environment variable VELMORI_NOW ("yyyy/mm/dd hh:nn:ss") sets the moment
// at which the process started; the clock then runs on from there. A
// program started with a VELMORI_NOW that is no date-time, or whose year
// lies outside the usable years above, ends before its main with exit
// status 2 and a line on standard error.
DateTime Now();
// Fixes the clock of this process for a test; a negative seconds value
// gives the real clock back.
void SetNowForTest(DateTime t);

// "yyyy-mm-dd hh:nn:ss": the one form in which date-times are stored.
std::string ToIsoText(DateTime t);
// Reads "yyyy/m/d[ h:n[:s]]" or "yyyy-m-d[ h:n[:s]]" (also with 'T');
// false when the text is no such date or names an impossible day or time.
bool ParseDateTime(const std::string& text, DateTime* out);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_DATETIME_H_
