#ifndef VELMORI_AUTOPRINT_CSV_LINE_CSV_H_
#define VELMORI_AUTOPRINT_CSV_LINE_CSV_H_

// The frame of the line-by-line CSV files (daily, monthly, yearly,
// half-hour, five-minute): one column per page item in query order, gaps
// in the item numbers leaving no empty column.
//
//   1      the page title
//   2      the period line
//   3-5    "", then the three heading names of each item
//   6      the unit-line label, then each item's unit name
//   7-     a row label, then one value cell per item
//   last 4 合計, 平均, 最大, 最小, then one summary cell per item
//
// Every cell from line 3 on is followed by ",".

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "autoprint/csv/csv_file.h"
#include "autoprint/report_page.h"

namespace velmori {

inline constexpr std::array<const char*, 4> kSummaryLabels = {"合計", "平均", "最大", "最小"};

// Lines 1 to 6.
void AddLineCsvHead(CsvFile& file, std::string_view title, std::string_view period,
                    std::string_view unit_label, const std::vector<PageItem>& items,
                    HeadingLookups& headings);

// A row: its label, then the cells as given.
std::string LineCsvRow(std::string_view label, const std::vector<std::string>& cells);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_LINE_CSV_H_
