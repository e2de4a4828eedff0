/*
 * Converts between local wall-clock date-times, counted in seconds from 1970-01-01, and their
 * civil parts, and reads and writes their text forms. MakeDateTime and ToCivil rest on the
 * day-count helpers, which FloorDiv keeps correct before 1970. ParseDateTime checks the parts it
 * reads, then builds the value through MakeDateTime. Now takes, in that order, a test clock, a
 * VELMORI_NOW start advanced by steady time, or the system's local time.
 */
#include "platform/text/datetime.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace velmori {
namespace {

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of its year and the leap test needs no
  // month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked check: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Rounds toward minus infinity: FloorDiv(-1, 86400) is -1, so one second before 1970 lands on
// 1969-12-31 23:59:59, where plain division would give day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

DateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  int64_t m0 = static_cast<int64_t>(month) - 1;
  // Example: month 13 gives m0 12, the year plus one and January; month 0 gives m0 -1, the year
  // minus one and December. Day, hour, minute and second carry by plain addition of seconds.
  int64_t y = year + FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  const int64_t days = DaysFromCivil(y, static_cast<int>(m0) + 1, 1) + (day - 1);
  return DateTime{days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second};
}

CivilTime ToCivil(DateTime t) {
  CivilTime c;
  const int64_t days = FloorDiv(t.seconds, 86400);
  int64_t rest = t.seconds - days * 86400;
  CivilFromDays(days, &c.year, &c.month, &c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  // This is (days + 4) mod 7, floored: day 0 gives 4 and day -1 gives 3, so the weekday is never
  // negative.
  c.weekday = static_cast<int>(FloorDiv(days + 4, 7) * -7 + days + 4);  // 1970-01-01 was a Thursday
  return c;
}

DateTime DateOnly(DateTime t) { return DateTime{FloorDiv(t.seconds, 86400) * 86400}; }

namespace {
bool g_test_clock_set = false;
DateTime g_test_clock;

// A clock setting that does not parse must never fall back to the real
// clock: a replay or a test would then write, and purge by, hours of the
// real day. One in a year the tables cannot hold would write rows keyed in
// it. Checked before main, so a program so started does nothing at all (no
// flag raised, no log written with a wrong date) and says why.
[[maybe_unused]] const bool kClockSettingChecked = [] {
  const char* env = std::getenv("VELMORI_NOW");
  if (env == nullptr || *env == '\0') return true;
  DateTime at;
  if (!ParseDateTime(env, &at)) {
    std::fprintf(stderr, "VELMORI_NOW=\"%s\" is no date-time (yyyy/mm/dd hh:nn:ss): nothing done\n",
                 env);
    std::_Exit(2);
  }
  const int year = ToCivil(at).year;
  if (year < kFirstUsableYear || year > kLastUsableYear) {
    std::fprintf(stderr, "VELMORI_NOW=\"%s\" lies outside the years %d to %d: nothing done\n", env,
                 kFirstUsableYear, kLastUsableYear);
    std::_Exit(2);
  }
  return true;
}();
}  // namespace

void SetNowForTest(DateTime t) {
  // Only a negative value turns the test clock off; seconds 0, the 1970 epoch, is a valid fixed
  // time.
  g_test_clock_set = t.seconds >= 0;
  g_test_clock = t;
}

DateTime Now() {
  if (g_test_clock_set) return g_test_clock;
  // Built once, on the first call that finds no test clock; a fixed clock then runs by whole
  // steady-clock seconds counted from that call.
  static const struct Origin {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool fixed = false;
    DateTime at;
    Origin() {
      const char* env = std::getenv("VELMORI_NOW");
      // Checked before main: a text that is set here parses.
      if (env != nullptr && *env != '\0') fixed = ParseDateTime(env, &at);
    }
  } origin;
  if (origin.fixed) {
    auto elapsed = std::chrono::steady_clock::now() - origin.started;
    return AddSeconds(origin.at, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The local fields are rebuilt as wall-clock seconds, so the zone and any daylight-saving offset
  // drop out.
  return MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

std::string ToIsoText(DateTime t) {
  CivilTime c = ToCivil(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return buf;
}

bool ParseDateTime(const std::string& text, DateTime* out) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto number = [&](int max_digits, int* v) {
    size_t start = i;
    *v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
           i - start < static_cast<size_t>(max_digits)) {
      *v = *v * 10 + (text[i] - '0');
      ++i;
    }
    return i > start;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  skip_blanks();
  if (!number(4, &y)) return false;
  if (i >= text.size() || (text[i] != '/' && text[i] != '-')) return false;
  // The day must follow the same separator as the month, so "2024/01-02" is refused.
  char sep = text[i++];
  if (!number(2, &mo) || i >= text.size() || text[i++] != sep || !number(2, &d)) return false;
  // A time is optional. A space or T followed only by blanks still yields midnight, and an hour
  // needs its minute.
  if (i < text.size() && (text[i] == ' ' || text[i] == 'T')) {
    ++i;
    skip_blanks();
    if (i < text.size()) {
      if (!number(2, &h) || i >= text.size() || text[i++] != ':' || !number(2, &mi)) return false;
      if (i < text.size() && text[i] == ':') {
        ++i;
        if (!number(2, &s)) return false;
      }
    }
  }
  skip_blanks();
  if (i != text.size()) return false;
  // Ranges are checked only after the whole text is read: "2023/2/29" fails because DaysInMonth
  // gives 28. The year itself is not range-checked here.
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
    return false;
  *out = MakeDateTime(y, mo, d, h, mi, s);
  return true;
}

}  // namespace velmori
