#ifndef VELMORI_AUTOPRINT_INTERVAL_DAY_H_
#define VELMORI_AUTOPRINT_INTERVAL_DAY_H_

// One day of an interval table (D_30DAT, D_5DAT) as the half-hour and
// five-minute sheets and files of a page show it: every slot of the page's
// tags read with one statement, so that a page costs the server one
// exchange and a file one read, not one per cell.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autoprint/report_page.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori {

// SUM, AVG, MAX and MIN of DATA over the day's slots, as the engine works
// them out (Null slots left out, Null for a day without a value).
using DayAggregates = std::array<db::Value, 4>;

class IntervalDay {
 public:
  // The rows of `table` of the tags of `items` from `day` (a midnight) to
  // the last slot before the next one.
  IntervalDay(db::Database& data, std::string table, DateTime day,
              const std::vector<PageItem>& items);

  // DATA of the tag's slot that ends `minutes` after midnight: Null for a
  // slot without a row as for one whose DATA is Null.
  const db::Value& Slot(int64_t tag, int minutes) const;

  // The tag's aggregates over the day. Every tag of the page is read with
  // the first ask, in one statement whose parts are each one tag's own
  // aggregate query: the engine plans each part as it would the tag alone,
  // so it adds the slots in the order it always has.
  const DayAggregates& Totals(int64_t tag);

 private:
  db::Database& data_;
  std::string table_;
  DateTime day_;
  std::map<std::pair<int64_t, int64_t>, db::Value> slots_;  // by tag and slot time
  void ReadTotals();

  std::set<int64_t> tags_;  // of the page, each once
  std::map<int64_t, DayAggregates> totals_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_INTERVAL_DAY_H_
