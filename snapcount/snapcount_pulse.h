#ifndef VELMORI_SNAPCOUNT_SNAPCOUNT_PULSE_H_
#define VELMORI_SNAPCOUNT_SNAPCOUNT_PULSE_H_

// A counter tag's cell of the hour in progress: its increase since the
// hour's first minute, both readings from the raw data. The counter memory
// of the hourly run is never read or moved, so a look at the hour so far
// cannot disturb the hour's final value.

#include <string>
#include <string_view>

#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// The cell text of the increase from `previous` to `current`: 0 in the
// pattern when there is no previous reading (kMissingValue); the wrap past
// `pulse_max` decided on the readings as the pattern shows them; the
// increase itself taken from the unformatted readings and scaled by
// `factor`; "*" above `limit`, 0 below zero, else the increase in the
// pattern.
std::string UpToNowCounterText(double current, double previous, std::string_view pattern,
                               double factor, double pulse_max, double limit);

// For the counter tag at the run's tag cursor whose reading so far is
// `current`: sets DATA_<hour slot> of the pending row `row` (not stored).
// When the previous reading cannot be read at all, one line names the tag
// and the cell is left as it was.
void IntegratePulseUpToNow(const AggregationRun& run, db::Recordset& row, double current);

}  // namespace velmori

#endif  // VELMORI_SNAPCOUNT_SNAPCOUNT_PULSE_H_
