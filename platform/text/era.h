#ifndef VELMORI_PLATFORM_ERA_H_
#define VELMORI_PLATFORM_ERA_H_

#include <string_view>

namespace velmori {

// A date in the Japanese calendar, as report headings print it when the
// plant keeps its records in era years rather than western ones.
struct JapaneseEra {
  std::string_view name;     // 明治, 大正, 昭和, 平成, 令和
  std::string_view initial;  // 明, 大, 昭, 平, 令
  char letter = 0;           // M, T, S, H, R
  int year = 0;              // 1 in the era's first (partial) year
};

// The era that contains the given civil date. The eras begin on
// 1868-01-01 (明治, as the platform's calendar has always counted it),
// 1912-07-30, 1926-12-25, 1989-01-08 and 2019-05-01. A date before 明治 has
// no era: empty names, letter 0, and the western year as `year`.
JapaneseEra ToJapaneseEra(int year, int month, int day);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_ERA_H_
