/*
 * Returns the day row's text in the column RollupSourceField picks for the item's 種別, or empty
 * when there is none.
 */
#include "autoprint/week_values.h"

#include "core/tags/tag_codes.h"

namespace velmori {

std::string WeekDayValue(const db::Recordset& day_row, const PageItem& item) {
  if (item.rollup.IsNull()) return "";
  const std::string field = RollupSourceField(item.rollup.AsInteger(), "DATA_24");
  if (field.empty()) return "";
  return day_row.Field(field).AsText();
}

}  // namespace velmori
