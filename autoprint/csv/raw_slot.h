#ifndef VELMORI_AUTOPRINT_CSV_RAW_SLOT_H_
#define VELMORI_AUTOPRINT_CSV_RAW_SLOT_H_

// The five-minute values taken straight from the raw minute files, for
// installations that keep no five-minute table.

#include <string_view>

#include "platform/text/datetime.h"

namespace velmori {

// The value of a slot whose reading `current` is present: the reading, or
// for a counter (kPulseTag) its increase since `previous` times `factor`,
// counting from the roll-over value `pulse_max` when the reading went
// down. A missing previous reading gives 0, and so does an increase that
// is no finite number.
double RawSlotValue(bool counter, double current, double previous, double pulse_max, double factor);

// The reading of `tag_name` at `minute` (0 to 1440) in the raw file of the
// day before yesterday, seen from `now`: the last record of the tag in
// file order that has a reading there. kMissingValue when there is none,
// also when the file is missing or cannot be read.
double RawDataGetPrevDayValue(DateTime now, int minute, std::string_view tag_name);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_RAW_SLOT_H_
