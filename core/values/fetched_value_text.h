#ifndef VELMORI_CORE_VALUES_FETCHED_VALUE_TEXT_H_
#define VELMORI_CORE_VALUES_FETCHED_VALUE_TEXT_H_

// The stored text of a value fetched from an outside data source for an
// ODBC tag.

#include <string>
#include <string_view>

#include "platform/db/db_value.h"

namespace velmori {

// A number, or a text that reads as one, formatted with the tag's pattern.
// No range check: the source is trusted for its own values. Anything else
// (Null, a text that is no number) is no value, "". A number the pattern
// cannot format (one that is not finite, or beyond the double range) is a
// Failure, as formatting one is anywhere.
std::string FetchedValueText(const db::Value& v, std::string_view pattern);

}  // namespace velmori

#endif  // VELMORI_CORE_VALUES_FETCHED_VALUE_TEXT_H_
