#ifndef VELMORI_AUTOPRINT_SHEETS_PERIOD_CELLS_H_
#define VELMORI_AUTOPRINT_SHEETS_PERIOD_CELLS_H_

// The value cells and totals of one item on a daily, monthly or yearly
// sheet: each row's stored text, the highest in red and the lowest in
// blue, then the four stored summaries.

#include <cstdint>
#include <string>
#include <vector>

#include "autoprint/report_page.h"
#include "autoprint/sheets/sheet_canvas.h"
#include "platform/db/db.h"

namespace velmori {

// The item's row of the period table as stored (Null read as "").
struct PeriodCells {
  std::vector<std::string> values;  // DATA_1 to DATA_n
  std::string total, ave, max, min;
};

// DATA_1 to DATA_<row_count>, TOTAL, AVE, MAX and MIN of the current row.
PeriodCells ReadPeriodCells(const db::Recordset& row, int row_count);

// Prints the cells into DATA<column>_<row> and TOTAL_<column> .. MIN_<column>.
//
// A value equal to the stored MAX is drawn in red and one equal to MIN in
// blue (MAX wins when both hold), the others in the field's own style;
// empty cells stay empty. An item none of whose values lies below its MAX
// (one value, equal values) shows no colour at all: those values are drawn
// once, in black, where they would have stood in red. Totals are never
// coloured.
void PrintPeriodCells(SheetCanvas& canvas, const PeriodCells& cells, const PageItem& item,
                      int column, bool digit_grouping);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_PERIOD_CELLS_H_
