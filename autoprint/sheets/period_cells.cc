#include "autoprint/sheets/period_cells.h"

#include <algorithm>
#include <utility>

#include "autoprint/line_cells.h"
#include "core/databases/schema_names.h"

namespace velmori {

PeriodCells ReadPeriodCells(const db::Recordset& row, int row_count) {
  PeriodCells cells;
  for (int r = 1; r <= row_count; ++r) {
    cells.values.push_back(row.Field(col::kSlotPrefix + std::to_string(r)).AsText());
  }
  cells.total = row.Field(col::kTotal).AsText();
  cells.ave = row.Field(col::kAverage).AsText();
  cells.max = row.Field(col::kMaximum).AsText();
  cells.min = row.Field(col::kMinimum).AsText();
  return cells;
}

void PrintPeriodCells(SheetCanvas& canvas, const PeriodCells& cells, const PageItem& item,
                      int column, bool digit_grouping) {
  const std::string c = std::to_string(column);
  // Stored texts compare exactly; an empty MAX or MIN matches no value.
  const bool below_max =
      std::any_of(cells.values.begin(), cells.values.end(),
                  [&](const std::string& v) { return !v.empty() && v != cells.max; });
  // Where each value is drawn only once, in the colour it ends up with:
  // the maxima of an item without a lower value in black instead of red
  // covered by black.
  const int32_t max_colour = below_max ? kRed : kBlack;

  for (size_t r = 0; r < cells.values.size(); ++r) {
    const std::string& v = cells.values[r];
    if (v.empty()) continue;
    const std::string field = "DATA" + c + "_" + std::to_string(r + 1);
    const std::string text = StoredValueText(v, item, digit_grouping);
    if (v == cells.max) {
      canvas.DrawInField(field, max_colour, text);
    } else if (v == cells.min) {
      canvas.DrawInField(field, kBlue, text);
    } else {
      PassOn(canvas.engine.CoPrintDataField(field, text));
    }
  }

  const std::pair<const char*, const std::string*> totals[] = {
      {"TOTAL_", &cells.total}, {"AVE_", &cells.ave}, {"MAX_", &cells.max}, {"MIN_", &cells.min}};
  for (const auto& [field, text] : totals) {
    if (text->empty()) continue;
    PassOn(canvas.engine.CoPrintDataField(field + c, StoredValueText(*text, item, digit_grouping)));
  }
}

}  // namespace velmori
