#ifndef VELMORI_SNAPCOUNT_SNAPCOUNT_RUN_H_
#define VELMORI_SNAPCOUNT_SNAPCOUNT_RUN_H_

// snapcount: the hour in progress, from its first minute up to now, into
// the daily, monthly and yearly tables, so that a report looked at during
// the day already shows the hour, day, month and year so far. The hourly
// run overwrites these cells with the final values once the hour is over.

#include <chrono>
#include <vector>

#include "core/config/config_reads.h"
#include "core/run/aggregation_run.h"
#include "platform/text/datetime.h"

namespace velmori {

// The end of the hour in progress at `now`: the current minute, seconds
// dropped, one hour on; during the hour 23 it lies in the next calendar
// day. Only its date and hour name the periods.
DateTime SnapSlotEnd(DateTime now);

// One run: the hour pass without a pause, with the up-to-now readers and
// counters, then the day and month roll-ups into the data database, which
// pause `rollup_pause` per source row. On a client PC that finds no day
// file for the hour, and when another copy runs, it writes one log line and
// nothing else. Returns the exit status: 0 also in those two cases, 1 after
// a failure that was logged.
int RunCurrentPointAggregation(std::chrono::milliseconds rollup_pause = kRowPause);

// Where snapcount reads VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> SnapcountConfigReads();

}  // namespace velmori

#endif  // VELMORI_SNAPCOUNT_SNAPCOUNT_RUN_H_
