#ifndef VELMORI_CORE_PASSES_ROLLUP_H_
#define VELMORI_CORE_PASSES_ROLLUP_H_

// Roll-ups of the business day into its month and of the month into its
// year, and the retention purge of the three period tables.

#include <cstdint>
#include <string>

#include "core/run/aggregation_run.h"

namespace velmori {

// Carries every D_DDAT row of the business day (from the data database)
// into column DATA_<day slot> of the tag's D_MDAT row of the business month
// in the target database, by the tag's roll-up kind. Sets run.slot_count to
// the days of the business month. A tag whose row cannot be summarised
// (a cell that is no number) keeps its row as it was (RunTagStep).
void AggregateDayIntoMonth(AggregationRun& run, Target target);

// The same from the business month's D_MDAT rows into DATA_<month slot> of
// the D_YDAT rows of the business year. Sets run.slot_count to 12.
void AggregateMonthIntoYear(AggregationRun& run, Target target);

// Deletes the one expired period key of `table` ("D_DDAT", "D_MDAT" or
// "D_YDAT") for a retention of `years`.
void PurgeOldRows(const AggregationRun& run, const std::string& table, int16_t years,
                  Target target);

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_ROLLUP_H_
