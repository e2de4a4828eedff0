#ifndef VELMORI_AUTOPRINT_CSV_GRID_CSV_H_
#define VELMORI_AUTOPRINT_CSV_GRID_CSV_H_

// The frame of the grid-built CSV files (weekly, five-minute from the raw
// minute file): a grid of 16 columns, column c holding the item whose
// 項目NO is c, so every line has the same cells whatever items the page
// has. Rows 0 to 2 hold the three heading names, row 3 the unit-row label
// and the unit names, the builder's rows follow from row 4; column 0 holds
// the labels.
//
// The file: the page title, the period line, then every grid row with
// each cell followed by ",". With digit grouping on, every grid cell is
// enclosed in double quotes, empty ones too; nothing is regrouped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "autoprint/csv/text_grid.h"
#include "autoprint/report_page.h"
#include "autoprint/report_state.h"

namespace velmori {

inline constexpr int kGridColumns = kItemColumns + 1;  // the labels and one per item
inline constexpr int kGridHeadingRows = 4;

// Rows 0 to 3 of the item's column: its heading names and unit name.
void FillGridHeadings(TextGrid& grid, int column, const PageItem& item, HeadingLookups& headings);

// The lines of the file, without line ends.
std::vector<std::string> GridCsvLines(std::string_view title, std::string_view period,
                                      const TextGrid& grid, bool digit_grouping);

// Writes the file at `path`, with the run's period line and digit
// grouping. A failure is logged with `failure_message` and the error line;
// it does not reach the caller, and no file is left.
void WriteGridCsv(AutoprintRun& run, const std::string& path, std::string_view title,
                  const TextGrid& grid, std::string_view failure_message);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_GRID_CSV_H_
