/*
 * Turns an item's stored text or a computed number into report text, then into one CSV cell. The
 * *Text functions choose the form from the item's kind and the grouping switch. The *Cell
 * functions add the empty-cell rules for a missing row or a Null value, then pass the text to
 * Quoted, which encloses it in double quotes when its commas would otherwise split the line.
 */
#include "autoprint/line_cells.h"

#include "autoprint/csv_text.h"
#include "autoprint/hour_minute.h"
#include "core/tags/tag_fields.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

// Putting "#,##" in front of the pattern turns on grouping; a Null pattern reads as "" and leaves
// "#,##" alone.
std::string GroupedPattern(const PageItem& item) { return "#,##" + item.Pattern(); }

// An operating time is enclosed only when its hours were grouped; any
// other cell whenever digit grouping is on.
std::string Quoted(std::string text, const PageItem& item, bool digit_grouping) {
  // A run-time text has a comma only when FormatHourMinute grouped its hours, so the text itself
  // decides the quotes.
  if (item.KindIs(kRunTimeTag)) {
    return text.find(',') != std::string::npos ? CsvQuoted(text) : text;
  }
  return digit_grouping ? CsvQuoted(text) : text;
}

}  // namespace

std::string StoredValueText(std::string_view stored, const PageItem& item, bool digit_grouping) {
  if (item.KindIs(kRunTimeTag)) {
    if (stored == "*" || stored.empty()) return std::string(stored);
    return FormatHourMinute(ToDouble(stored), digit_grouping);
  }
  if (digit_grouping) return FormatText(stored, GroupedPattern(item));
  return std::string(stored);
}

std::string ComputedValueText(double v, const PageItem& item, bool digit_grouping) {
  if (item.KindIs(kRunTimeTag)) return FormatHourMinute(v, digit_grouping);
  if (digit_grouping) return FormatNumber(v, GroupedPattern(item));
  return FormatNumber(v, item.Pattern());
}

std::string StoredValueCell(const db::Value* stored, const PageItem& item, bool digit_grouping) {
  if (stored == nullptr) return "";
  // Null reads as "".
  return Quoted(StoredValueText(stored->AsText(), item, digit_grouping), item, digit_grouping);
}

std::string IntervalValueCell(const db::Value& value, const PageItem& item, bool digit_grouping) {
  if (value.IsNull()) return "";
  return Quoted(ComputedValueText(value.AsDouble(), item, digit_grouping), item, digit_grouping);
}

}  // namespace velmori
