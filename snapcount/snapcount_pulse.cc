/*
 * Works out a counter tag's increase over the hour in progress for the current-point run.
 * IntegratePulseUpToNow reads the hour's starting counter from the raw data and writes
 * UpToNowCounterText's result into the hour's cell of the pending row.
 */
#include "snapcount/snapcount_pulse.h"

#include <optional>

#include "core/passes/pulse.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/values/counter.h"
#include "core/values/value_text.h"
#include "snapcount/snapcount_readers.h"

namespace velmori {

std::string UpToNowCounterText(double current, double previous, std::string_view pattern,
                               double factor, double pulse_max, double limit) {
  // With no previous reading the cell shows zero in the tag's pattern; for example, the pattern
  // "0" gives "0".
  if (previous == kMissingValue) return FormatValueText(0, pattern);
  const CounterResult r = CounterDifference(current, previous, pattern, factor, pulse_max, limit);
  switch (r.kind) {
    case CounterResult::kInvalid:
    // Invalid and negative results already carry their own cell text, so that text is used as it
    // stands.
    case CounterResult::kNegative: return r.text;
    case CounterResult::kValue: break;
  }
  return FormatValueText(r.increase, pattern);
}

void IntegratePulseUpToNow(const AggregationRun& run, db::Recordset& row, double current) {
  const db::Recordset& tag = *run.tag_cursor;
  const std::string name = TagNameOf(tag);
  const RawReaderContext ctx = HourReaderContext(run);
  const std::optional<double> previous =
      ReadPrevCounterOrLog(name, [&] { return RawDataGetPrevCounterOfHour(ctx, name); });
  // When the start cannot be read, ReadPrevCounterOrLog has already logged it, and the row's cell
  // is left as it was.
  if (!previous) return;
  row.SetField(SlotField(run.periods.hour_slot),
               UpToNowCounterText(current, *previous, PatternOf(tag), ConversionFactorOf(tag),
                                  PulseMaxOf(tag), UpperLimitOf(tag)));
}

}  // namespace velmori
