/*
 * Turns a counter tag's slot reading into the DATA of its pending row. IntegratePulseInterval gets
 * the previous reading through the run's raw reader context. When that read yields nothing, it
 * returns at once. Otherwise it hands the tag's pattern, factor, pulse maximum and upper limit to
 * IntervalCounterValue, which maps CounterDifference's three outcomes to a rounded number, 0 or
 * Null.
 */
#include "interval/interval_pulse.h"

#include <optional>
#include <string>

#include "core/databases/schema_names.h"
#include "core/passes/pulse.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/values/counter.h"
#include "interval/interval_value.h"

namespace velmori {

db::Value IntervalCounterValue(double current, double previous, std::string_view pattern,
                               double factor, double pulse_max, double limit) {
  if (previous == kMissingValue) return StoredIntervalNumber(0, pattern);
  const CounterResult r = CounterDifference(current, previous, pattern, factor, pulse_max, limit);
  switch (r.kind) {
    case CounterResult::kInvalid: return db::Value();
    case CounterResult::kNegative: return StoredIntervalNumber(0, pattern);
    case CounterResult::kValue: break;
  }
  return StoredIntervalNumber(r.increase, pattern);
}

void IntegratePulseInterval(const IntervalRun& run, db::Recordset& row, double current) {
  const db::Recordset& tag = *run.tag_cursor;
  const std::optional<double> previous = ReadPrevCounterOrLog(run.ReaderContext(), TagNameOf(tag));
  // DATA then stays as FindOrAddIntervalRow left it: unset on a newly added row, the earlier value
  // on an edited one.
  if (!previous) return;
  row.SetField(col::kData,
               IntervalCounterValue(current, *previous, PatternOf(tag), ConversionFactorOf(tag),
                                    PulseMaxOf(tag), UpperLimitOf(tag)));
}

}  // namespace velmori
