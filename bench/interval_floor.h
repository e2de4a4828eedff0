#ifndef VELMORI_BENCH_INTERVAL_FLOOR_H_
#define VELMORI_BENCH_INTERVAL_FLOOR_H_

// What one fivecount or halfcount slot needs of the engine and of the raw
// files, done straight: the floor a run is measured against, in the
// benchmark's process and as a process of its own (interval_floor).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/baseline_engine.h"
#include "interval/interval_build.h"
#include "platform/text/datetime.h"

namespace velmori::bench {

struct IntervalTag {
  int64_t id;
  std::string name;
  int16_t kind;        // P種別
  int16_t collection;  // 収集種別
};

// The tag master in TAG order, as a run reads it.
std::vector<IntervalTag> ReadIntervalTags(BaselineDb& master);

enum class Commits { kAsTheRun, kOneTransaction };

// The slot's rows: the slot read, one INSERT per collected tag, the slot
// read again and one INSERT per calculated tag, then the purge of rows
// older than `retention_years`; committed as the run commits (a group of
// master rows at a time) or in one transaction.
void WriteSlotRows(BaselineDb& data, const IntervalBuild& build,
                   const std::vector<IntervalTag>& tags, DateTime slot_end, int16_t retention_years,
                   Commits commits);

// The raw readings a run takes: one reader call per collected tag, from
// the day files beneath `folder`.
void ReadRawSlot(const std::filesystem::path& folder, const IntervalBuild& build,
                 const std::vector<IntervalTag>& tags, DateTime slot_end);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_INTERVAL_FLOOR_H_
