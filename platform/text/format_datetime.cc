// Date-time patterns. "m" is always the month and "n" the minute: the
// patterns of this system never rely on a month letter turning into minutes
// next to an hour.

#include <string>
#include <string_view>

#include "platform/text/datetime.h"
#include "platform/text/era.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

constexpr std::string_view kWeekdayNames[] = {"日曜日", "月曜日", "火曜日", "水曜日",
                                              "木曜日", "金曜日", "土曜日"};
constexpr std::string_view kWeekdayShort[] = {"日", "月", "火", "水", "木", "金", "土"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Padded(int value, int width) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

int DayOfYear(const CivilTime& c) {
  int days = c.day;
  for (int m = 1; m < c.month; ++m) days += DaysInMonth(c.year, m);
  return days;
}

// Writes the field for `count` letters `letter` (lower case) and returns
// how many letters it used; 0 when the letter is no field.
int Field(char letter, int count, const CivilTime& c, const JapaneseEra& era, std::string* out) {
  auto number = [&](int value, int used) {
    *out += Padded(value, used == 1 ? 1 : 2);
    return used;
  };
  switch (letter) {
    case 'y':
      if (count >= 4) {
        *out += Padded(c.year, 4);
        return 4;
      }
      if (count >= 2) return number(c.year % 100, 2);
      return number(DayOfYear(c), 1);
    case 'm': return number(c.month, count >= 2 ? 2 : 1);
    case 'd': return number(c.day, count >= 2 ? 2 : 1);
    case 'h': return number(c.hour, count >= 2 ? 2 : 1);
    case 'n': return number(c.minute, count >= 2 ? 2 : 1);
    case 's': return number(c.second, count >= 2 ? 2 : 1);
    case 'e': return number(era.year, count >= 2 ? 2 : 1);
    case 'a':
      if (count >= 4) {
        *out += kWeekdayNames[c.weekday];
        return 4;
      }
      if (count == 3) {
        *out += kWeekdayShort[c.weekday];
        return 3;
      }
      return 0;
    case 'g':
      if (count >= 3) {
        *out += era.name;
        return 3;
      }
      if (count == 2) {
        *out += era.initial;
        return 2;
      }
      if (era.letter != 0) *out += era.letter;
      return 1;
    default: return 0;
  }
}

}  // namespace

std::string FormatDateTime(DateTime t, std::string_view pattern) {
  const CivilTime c = ToCivil(t);
  const JapaneseEra era = ToJapaneseEra(c.year, c.month, c.day);
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    const char ch = pattern[i];
    if (ch == '"') {
      const size_t close = pattern.find('"', i + 1);
      const size_t stop = close == std::string_view::npos ? pattern.size() : close;
      out += pattern.substr(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (ch == '\\') {
      if (i + 1 < pattern.size()) out += pattern[i + 1];
      i += 2;
      continue;
    }
    const char letter = Lower(ch);
    size_t run = 1;
    while (i + run < pattern.size() && Lower(pattern[i + run]) == letter) ++run;
    const int used = Field(letter, static_cast<int>(run), c, era, &out);
    if (used == 0) {
      // No field: the whole run is literal ("aa", "/", "年" byte by byte).
      out += pattern.substr(i, run);
      i += run;
    } else {
      i += used;
    }
  }
  return out;
}

}  // namespace velmori
