#ifndef VELMORI_INTERVAL_INTERVAL_PASS_H_
#define VELMORI_INTERVAL_INTERVAL_PASS_H_

#include "interval/interval_run_state.h"

namespace velmori {

// Writes the slot's row of every collected tag into the build's interval
// table of the data database, then the calculated tags' rows. A tag whose
// value is missing still gets its row (DATA Null when new, else left as
// it was). A raw reading that fails is logged once and counts as missing;
// a tag whose stored texts cannot be converted costs its own row only
// (RunTagStep); every other failure ends the pass and reaches the run's
// handler. Each tag begins with a check point for a stop (StopIfAsked).
// The rows are written in groups (write_groups.h), without a pause: a
// failure undoes the group in hand whole, and a reader sees the rows of
// whole groups only.
void AggregateInterval(IntervalRun& run);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_PASS_H_
