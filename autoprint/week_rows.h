#ifndef VELMORI_AUTOPRINT_WEEK_ROWS_H_
#define VELMORI_AUTOPRINT_WEEK_ROWS_H_

// The daily rows a page's week is made of, for the weekly sheet and file:
// the rows of the page's tags on the week's days, read with one statement.

#include <memory>
#include <string>
#include <vector>

#include "autoprint/report_page.h"
#include "platform/db/db.h"

namespace velmori {

class WeekRows {
 public:
  // The rows of `table` whose DATE is one of `day_keys` ("yyyy/m/d") and
  // whose tag stands among `items`.
  WeekRows(db::Database& data, const std::string& table, const std::vector<std::string>& day_keys,
           const std::vector<PageItem>& items);
  ~WeekRows();
  WeekRows(const WeekRows&) = delete;
  WeekRows& operator=(const WeekRows&) = delete;

  // The stored text the item's 種別 takes from its tag's row of the day
  // (see WeekDayValue); "" when the tag has no row that day.
  std::string DayValue(const PageItem& item, const std::string& day_key);

 private:
  std::unique_ptr<db::Recordset> rows_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_WEEK_ROWS_H_
