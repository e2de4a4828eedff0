/*
 * Turns a fetched database value into stored text: numbers and numeric texts go through the tag's
 * pattern, and anything else becomes "".
 */
#include "core/values/fetched_value_text.h"

#include "core/values/value_text.h"
#include "platform/text/format.h"

namespace velmori {

std::string FetchedValueText(const db::Value& v, std::string_view pattern) {
  if (v.IsInteger() || v.IsDouble()) return FormatValueText(v.AsDouble(), pattern);
  if (v.IsText() && IsNumeric(v.TextView()))
    return FormatValueText(ToDouble(v.TextView()), pattern);
  return "";
}

}  // namespace velmori
