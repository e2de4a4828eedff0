#ifndef VELMORI_CORE_PASSES_PULSE_H_
#define VELMORI_CORE_PASSES_PULSE_H_

// Pulse counters: a counter tag's hourly value is the counter's increase
// since the previous reading, kept in the counter memory パルステーブル of
// the master database, or, for a re-aggregation, taken from the raw data.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "platform/db/db.h"

namespace velmori {

// What one counter-memory write changed, so that it can be taken back when
// the daily row it belongs to cannot be stored: the memory and the cell
// are stored together or not at all.
class CounterMemoryWrite {
 public:
  CounterMemoryWrite() = default;
  static CounterMemoryWrite Added(int64_t tag_id);
  static CounterMemoryWrite Changed(int64_t tag_id, db::Value old_data, db::Value old_time);

  void Undo(db::Recordset& memory) const;

 private:
  enum class Kind { kNone, kAdded, kChanged } kind_ = Kind::kNone;
  int64_t tag_id_ = 0;
  db::Value old_data_;
  db::Value old_time_;
};

// For the pulse tag at the run's tag_cursor, writes DATA_<hour slot> of the
// pending row `row` from the current reading and the previous one, and
// moves the counter memory on to the current reading. In raw-previous mode,
// or when the memory already holds this hour's reading (the hour is being
// aggregated a second time), the previous reading comes from the raw data
// file and the memory is left alone. When the memory's reading is older
// than the hour's start, the hour is measured from the raw reading at its
// start; only without one does it cover the hours since the memory's.
CounterMemoryWrite IntegratePulse(const AggregationRun& run, db::Recordset& memory,
                                  db::Recordset& row, double current);

// A counter's reading one interval before the end of the slot of `ctx`
// (kMissingValue when no minute holds one). When the raw data cannot be
// read (the previous day's file at midnight does not exist) there is no
// previous reading: one line names the tag and the result is nullopt, so
// the tag gets no value and the pass goes on.
std::optional<double> ReadPrevCounterOrLog(const RawReaderContext& ctx, std::string_view tag_name);

// The same around a program's own reader of the previous reading, called
// once: a Failure it throws is logged as above and gives nullopt.
std::optional<double> ReadPrevCounterOrLog(std::string_view tag_name,
                                           const std::function<double()>& read);

// The raw-previous form: the previous reading is the raw reading one
// interval before the slot's end. A missing reading gives 0; a previous
// day's file that does not exist leaves the cell alone and logs one line.
void IntegratePulseFromRaw(const AggregationRun& run, db::Recordset& row, double current);

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_PULSE_H_
