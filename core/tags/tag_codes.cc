/*
 * Maps a roll-up code to the summary field it carries; only the last-value kind takes its field
 * name from the caller.
 */
#include "core/tags/tag_codes.h"

namespace velmori {

std::string RollupSourceField(int64_t rollup_kind, std::string_view last_value_field) {
  switch (rollup_kind) {
    case kRollupTotal: return "TOTAL";
    case kRollupAverage: return "AVE";
    case kRollupMaximum: return "MAX";
    case kRollupMinimum: return "MIN";
    case kRollupLastValue: return std::string(last_value_field);
    // Any other code, kNoCode included, gives "".
    default: return "";
  }
}

}  // namespace velmori
