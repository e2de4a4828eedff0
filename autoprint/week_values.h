#ifndef VELMORI_AUTOPRINT_WEEK_VALUES_H_
#define VELMORI_AUTOPRINT_WEEK_VALUES_H_

// What a week is made of, for the weekly file and the weekly sheet alike:
// the stored text each day stands for, and the statistics of those days.

#include <string>

#include "autoprint/report_page.h"
#include "platform/db/db.h"

namespace velmori {

// The stored text a day contributes, chosen by the item's 種別: its total
// (0), average (1), maximum (2), minimum (3) or last hourly value (4). A
// 種別 the master does not know contributes nothing, as does a Null column.
std::string WeekDayValue(const db::Recordset& day_row, const PageItem& item);

// Count, sum, maximum and minimum of the values taken. The first value
// sets both bounds, so a week of negative values has a negative maximum.
struct WeekStats {
  int count = 0;
  double sum = 0;
  double max = 0;
  double min = 0;

  void Add(double v) {
    if (count == 0) max = min = v;
    if (v >= max) max = v;
    if (v <= min) min = v;
    sum += v;
    ++count;
  }
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_WEEK_VALUES_H_
