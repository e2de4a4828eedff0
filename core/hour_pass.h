#ifndef VELMORI_CORE_HOUR_PASS_H_
#define VELMORI_CORE_HOUR_PASS_H_

#include "core/aggregation_run.h"

namespace velmori {

// Writes the run's hour into D_DDAT of the business day for every collected
// tag, then runs the tag-kind passes on the same rows. Failures other than
// a single tag's raw reading end the pass and reach the run's handler.
void AggregateHour(AggregationRun& run);

// The value text of a collected tag's hour: the value in the tag's pattern
// when it lies within 最小値..最大値 (both included), else "*".
std::string RangeCheckedText(const db::Recordset& tag, double v);

}  // namespace velmori

#endif  // VELMORI_CORE_HOUR_PASS_H_
