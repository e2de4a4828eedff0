/*
 * Turns stored and interval values into CSV cell text. Items of the run-time tag kind become
 * hours:minutes. With digit grouping 1, other values are formatted with "#,##" before the item's
 * pattern and then enclosed, so their commas stay inside one cell.
 */
#include "autoprint/export/line_cells.h"

#include "autoprint/export/csv_text.h"
#include "autoprint/export/exporters.h"
#include "platform/format.h"

namespace velmori {
namespace {

std::string GroupedPattern(const PageItem& item) { return "#,##" + item.Pattern(); }

}  // namespace

std::string HourMinuteCell(double minutes, int16_t digit_grouping) {
  std::string text = FormatHourMinute(minutes, digit_grouping);
  // A grouped hour count such as "1,000:00" has a comma, so the cell is enclosed. The int16_t flag
  // becomes the bool parameter, so any nonzero value groups.
  if (text.find(',') != std::string::npos) return Enclosed(text);
  return text;
}

std::string StoredValueCell(const db::Value* stored, const PageItem& item,
                            int16_t digit_grouping) {
  if (stored == nullptr) return "";
  const std::string text = stored->AsText();  // Null reads as ""
  if (item.KindIs(kRunTimeTagKind)) {
    // A run-time tag keeps "*" and empty text as they are; anything else is read as minutes.
    if (text == "*" || text.empty()) return text;
    return HourMinuteCell(ToDouble(text), digit_grouping);
  }
  // Only grouping 1 reformats; otherwise the stored text goes out unchanged.
  if (digit_grouping == 1) return Enclosed(FormatText(text, GroupedPattern(item)));
  return text;
}

std::string IntervalValueCell(const db::Value& value, const PageItem& item,
                              int16_t digit_grouping) {
  if (value.IsNull()) return "";
  const double v = value.AsDouble();
  if (item.KindIs(kRunTimeTagKind)) return HourMinuteCell(v, digit_grouping);
  if (digit_grouping == 1) return Enclosed(FormatNumber(v, GroupedPattern(item)));
  // Unlike a stored value, an interval value still goes through the item's pattern when grouping
  // is off.
  return FormatNumber(v, item.Pattern());
}

}  // namespace velmori
