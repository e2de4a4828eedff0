#ifndef VELMORI_INTERVAL_INTERVAL_BACKUP_H_
#define VELMORI_INTERVAL_INTERVAL_BACKUP_H_

// The backup data database receives copies of the slot's interval rows;
// each database drops its interval rows past its own retention.

#include <cstdint>

#include "interval/interval_run_state.h"
#include "platform/text/datetime.h"

namespace velmori {

// Copies the rows of the slot's end, and when the walk met an hour-before
// tag the rows of its date (the whole previous slot), from the data
// database into the backup: rows are added or their DATA overwritten (Null
// included), never deleted. A date without rows copies nothing.
void CopyIntervalToBackup(IntervalRun& run);

// The rows of one date, as CopyIntervalToBackup copies them.
void CopyIntervalRows(IntervalRun& run, DateTime date);

// Midnight at the start of the day `years` * 365 days before the slot's
// end (leap days not counted). The day count is a 16-bit number: 90 years
// or more is an overflow Failure.
DateTime IntervalPurgeCutoff(DateTime slot_end, int16_t years);

// Deletes every row of the build's interval table in the target database
// dated at or before the cut-off, in one statement.
void PurgeOldIntervalRows(IntervalRun& run, int16_t years, Target target);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_BACKUP_H_
