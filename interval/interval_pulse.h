#ifndef VELMORI_INTERVAL_INTERVAL_PULSE_H_
#define VELMORI_INTERVAL_INTERVAL_PULSE_H_

// A counter tag's slot value: its increase over the N minutes before the
// slot's end, both readings taken from the raw data. The counter memory of
// the hourly aggregation is never read or moved here, so the programs do
// not disturb each other's counter state.

#include <string_view>

#include "interval/interval_run_state.h"
#include "platform/db/db.h"

namespace velmori {

// The DATA of an increase from `previous` to `current`: 0 when there is no
// previous reading (kMissingValue); the wrap past `pulse_max` decided on
// the readings as the pattern shows them; the increase itself computed
// from the unformatted readings and scaled by `factor`; Null above
// `limit`, 0 below zero, else rounded by the pattern.
db::Value IntervalCounterValue(double current, double previous, std::string_view pattern,
                               double factor, double pulse_max, double limit);

// For the counter tag at the run's tag cursor whose slot reading is
// `current`: sets DATA of the pending row `row` (not stored). When the
// previous reading cannot be read (the previous day's file at midnight
// does not exist), one line names the tag and the row is left as it was.
void IntegratePulseInterval(const IntervalRun& run, db::Recordset& row, double current);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_PULSE_H_
