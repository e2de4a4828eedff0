#include "platform/text/era.h"

namespace velmori {
namespace {

struct EraStart {
  int year;
  int month;
  int day;
  std::string_view name;
  std::string_view initial;
  char letter;
};

// Newest first, so the first start on or before a date is its era.
constexpr EraStart kEras[] = {
    {2019, 5, 1, "令和", "令", 'R'},   {1989, 1, 8, "平成", "平", 'H'},
    {1926, 12, 25, "昭和", "昭", 'S'}, {1912, 7, 30, "大正", "大", 'T'},
    {1868, 1, 1, "明治", "明", 'M'},
};

}  // namespace

JapaneseEra ToJapaneseEra(int year, int month, int day) {
  const long date = year * 10000L + month * 100L + day;
  for (const EraStart& e : kEras) {
    if (date >= e.year * 10000L + e.month * 100L + e.day) {
      return JapaneseEra{e.name, e.initial, e.letter, year - e.year + 1};
    }
  }
  return JapaneseEra{{}, {}, 0, year};
}

}  // namespace velmori
