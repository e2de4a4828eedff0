#ifndef VELMORI_BENCH_PROCESS_RUN_H_
#define VELMORI_BENCH_PROCESS_RUN_H_

// A program run as the scheduler runs it: a process of its own, started
// by fork and exec and waited for, so that what it pays for its start (the
// loading of its libraries among it) and its end counts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmori::bench {

struct ProcessRun {
  double wall_s = 0;       // from the fork to the end of the wait
  double cpu_s = 0;        // user and system time of the process and its children
  int64_t syncs = 0;       // its fsync and fdatasync calls
  double max_rss_mib = 0;  // the largest resident size of the process
};

// Runs `argv` (argv[0] a path) in `folder` with the environment of this
// process and `env` ("NAME=value") on top, and waits for it. The syncs are
// counted by a library put before the C library (LD_PRELOAD), as the
// benchmarks count their own; it is given to every process a benchmark
// compares, the floor's as the program's. A status other than 0 is a
// std::runtime_error.
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& env = {});

// What the iterations of a benchmark of whole processes add up.
struct ProcessTotals {
  ProcessRun run;
  ProcessRun floor;
  void Add(ProcessRun& into, const ProcessRun& one) {
    into.wall_s += one.wall_s;
    into.cpu_s += one.cpu_s;
    into.syncs += one.syncs;
    into.max_rss_mib = std::max(into.max_rss_mib, one.max_rss_mib);
  }
};

// Sets the counters of a benchmark of whole processes, each per run:
// floor_ms, floor_ratio (the run's time over the floor's), cpu_ms,
// floor_cpu_ms, syncs, floor_syncs; max_rss_mib, the run's largest
// resident size; and load, the machine's load average
// over the last minute as the benchmark ends.
void ReportProcessRuns(benchmark::State& state, const ProcessTotals& totals);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_PROCESS_RUN_H_
