#include "autoprint/week_values.h"

namespace velmori {

std::string WeekDayValue(const db::Recordset& day_row, const PageItem& item) {
  if (item.rollup.IsNull()) return "";
  const char* field = nullptr;
  switch (item.rollup.AsInteger()) {
    case 0: field = "TOTAL"; break;
    case 1: field = "AVE"; break;
    case 2: field = "MAX"; break;
    case 3: field = "MIN"; break;
    case 4: field = "DATA_24"; break;
    default: return "";
  }
  return day_row.Field(field).AsText();
}

}  // namespace velmori
