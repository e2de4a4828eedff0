#ifndef VELMORI_AUTOPRINT_LINE_CELLS_H_
#define VELMORI_AUTOPRINT_LINE_CELLS_H_

// Value and summary cells of the line-by-line CSV files. With digit
// grouping on, a number regrouped with "," is enclosed in double quotes so
// the line keeps one cell per item; an operating time (minutes, shown as
// hours and minutes) is enclosed only when its hours are grouped.
//
// The texts themselves, before any quoting, are those the printed sheets
// show as well; the sheets use the *Text functions.

#include <cstdint>
#include <string>
#include <string_view>

#include "autoprint/report_page.h"
#include "platform/db/db.h"

namespace velmori {

// A stored value text of the item: an operating time (a kRunTimeTag item,
// whose values are minutes) as hours and minutes, with digit grouping a
// number regrouped by "#,##" and the item's pattern, otherwise the text as
// stored. "*" and "" pass as they are; an
// operating-time text that is none of these and no number is a Failure.
std::string StoredValueText(std::string_view stored, const PageItem& item, bool digit_grouping);

// A number the report computes (an aggregate, a statistic): hours and
// minutes for an operating time, else formatted with the item's pattern,
// grouped ("#,##" before it) with digit grouping.
std::string ComputedValueText(double v, const PageItem& item, bool digit_grouping);

// A cell of the daily, monthly or yearly file from the stored text of the
// item's row; `stored` is nullptr when the item has no row.
std::string StoredValueCell(const db::Value* stored, const PageItem& item, bool digit_grouping);

// A cell of the half-hour or five-minute file from a value or aggregate of
// the interval table: Null gives an empty cell.
std::string IntervalValueCell(const db::Value& value, const PageItem& item, bool digit_grouping);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_LINE_CELLS_H_
