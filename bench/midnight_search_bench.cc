// Times the readings at midnight that look for a tag's record by name in
// the previous day's raw data file, as a run takes them: with the run's
// day files held, one reading per tag.
//
//   LayoutFile/<records>/<tags>   a previous day's file of <records> records
//                                 of the layout, every tag's record in it
//                                 (the instant reading falls back to 23:59)
//   ForeignFile/<GiB>/<tags>      a previous day's file of <GiB> GiB of
//                                 bytes of no tag, sparse, so it costs no
//                                 disk (the previous counter at midnight)
//
// Counters: per_tag_ms, the wall-clock time of one reading.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "platform/text/datetime.h"
#include "testsupport/temp_folder.h"

namespace velmori::bench {
namespace {

const DateTime kMidnight = MakeDateTime(2024, 3, 10);
const DateTime kYesterday = MakeDateTime(2024, 3, 9);

std::string TagName(int i) { return "TAG" + std::to_string(i); }

// Today's file: one record per tag, minute 0 not yet written.
void WriteToday(const test::TempFolder& folder, int tags) {
  std::vector<RawRecordContent> records;
  for (int i = 0; i < tags; ++i) records.emplace_back(TagName(i));
  WriteRawDataFile(RawDataFilePath(folder.folder(), kMidnight), records);
}

using Clock = std::chrono::steady_clock;

void SetPerTag(benchmark::State& state, int tags, Clock::time_point start) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  state.counters["per_tag_ms"] = ms / static_cast<double>(state.iterations() * tags);
}

void LayoutFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int tags = static_cast<int>(state.range(1));
  const test::TempFolder folder("velmori-bench");
  WriteToday(folder, tags);
  // The tags' records come last, after the others.
  std::vector<RawRecordContent> previous;
  for (int i = tags; i < records; ++i) previous.emplace_back(TagName(i));
  for (int i = 0; i < tags; ++i) {
    RawRecordContent r(TagName(i));
    r.values[1439] = i;
    previous.push_back(r);
  }
  WriteRawDataFile(RawDataFilePath(folder.folder(), kYesterday), previous);
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    RawDayFiles files;
    for (int i = 0; i < tags; ++i) {
      const RawReaderContext ctx{folder.folder(), kMidnight, static_cast<int16_t>(i + 1), 60,
                                 &files};
      benchmark::DoNotOptimize(RawDataGetInstant(ctx, 0, TagName(i)));
    }
  }
  SetPerTag(state, tags, start);
}
BENCHMARK(LayoutFile)->Args({2000, 200})->Args({10000, 1000})->Unit(benchmark::kMillisecond);

void ForeignFile(benchmark::State& state) {
  const int tags = static_cast<int>(state.range(1));
  const test::TempFolder folder("velmori-bench");
  WriteToday(folder, tags);
  const auto previous = RawDataFilePath(folder.folder(), kYesterday);
  WriteRawDataFile(previous, {});
  std::filesystem::resize_file(previous, static_cast<uintmax_t>(state.range(0)) << 30);
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    RawDayFiles files;
    for (int i = 0; i < tags; ++i) {
      const RawReaderContext ctx{folder.folder(), kMidnight, static_cast<int16_t>(i + 1), 60,
                                 &files};
      benchmark::DoNotOptimize(RawDataGetPrevCounter(ctx, 0, TagName(i)));
    }
  }
  SetPerTag(state, tags, start);
}
BENCHMARK(ForeignFile)->Args({1, 4})->Args({8, 4})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmori::bench

BENCHMARK_MAIN();
