#ifndef VELMORI_CORE_HOUR_PASS_HOUR_PASS_H_
#define VELMORI_CORE_HOUR_PASS_HOUR_PASS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_reads.h"
#include "core/hour_pass/tag_kind_passes.h"
#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "platform/db/db.h"

namespace velmori {

// What a program that aggregates an hour otherwise than the hourly run
// (the hour in progress, up to now) puts in place of the hourly run's
// routines. An empty member keeps the hourly run's own.
struct HourPassHooks {
  // The hour's value of the collected tag on the run's tag cursor, at the
  // run's raw record number. A reading failure is logged and reported as a
  // missing value.
  std::function<RawValue(const AggregationRun& run, int16_t tag_kind, int16_t collection_kind,
                         std::string_view tag_name)>
      read_value;
  // Writes a counter tag's cell of the pending row `row` from its current
  // reading. With it the counter memory is neither opened nor written.
  std::function<void(const AggregationRun& run, db::Recordset& row, double current)>
      integrate_pulse;
  TagKindPassOptions tag_kind_passes;
};

// Writes the run's hour into D_DDAT of the business day for every collected
// tag, then runs the tag-kind passes on the same rows. Failures other than
// a single tag's raw reading end the pass and reach the run's handler.
void AggregateHour(AggregationRun& run, const HourPassHooks& hooks = {});

// The value text of a collected tag's hour: the value in the tag's pattern
// when it lies within 最小値..最大値 (both included), else "*".
std::string RangeCheckedText(const db::Recordset& tag, double v);

// Where the pass reads VELMORI.ini: the link tags' sources, anew each hour.
std::vector<ConfigReading> HourPassConfigReads();

}  // namespace velmori

#endif  // VELMORI_CORE_HOUR_PASS_HOUR_PASS_H_
