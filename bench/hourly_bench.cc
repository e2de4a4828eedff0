// Times one hourly aggregation run (集計) on plants of 100, 1,000 and 5,000
// tags, next to what the database engine alone needs for the same row reads
// and writes; with VELMORI_TEST_PG (a cluster's base URI, PGPASSFILE its
// password file) also on plants whose databases are on that server.
//
//   hourly_bench                every size without the pauses; with the
//                               pauses for 100 tags only
//   hourly_bench --paused_all   with the pauses for every size too (5,000
//                               tags sleep for minutes per run)
//
// Every timed run is a new hour of the same business day on the same plant
// (the clock moves on one hour per iteration), so every run updates rows
// that exist and moves the counter memory on by one hour. A plant has 22
// such hours; each benchmark makes its own plant, so repetitions
// (--benchmark_repetitions) make new plants and stay comparable. The
// engine-alone forms run untimed just before the run of each hour.
//
// Counters of HourlyRun:
//   sqlite_ms         the engine alone, same reads and writes, committed
//                     as the run commits them (engine_baseline.h)
//   ratio             run time / sqlite_ms: what the database layer and
//                     the run's own work cost on top of the engine
//   floor_ms          the floor of the whole job: the engine alone, same
//                     reads and writes in one transaction per database,
//                     and the run's raw-file reads (raw_ms)
//   floor_ratio       run time / floor_ms: what grouping the commits, the
//                     layer and the run's own work together cost
//   cpu_ratio         run CPU time (user and system) / the CPU time of
//                     sqlite_ms: less moved than the wall-clock ratio by
//                     other programs' disk traffic, which slows both
//   syncs             syncs (fsync, fdatasync) per run, of the databases
//                     and of the configuration file
//   raw_ms            the run's raw-file reads alone, one per collected tag
//   writes            the baseline's writes per run, the run's as well
//   pauses            pauses one run takes at the plant's 10 ms per row
//   est_paused_s      run time + pauses x 10 ms: the run as the plant runs it
// Counters of HourlyRunPaused (per iteration one unpaused hour, untimed, and
// one paused hour, timed):
//   unpaused_ms, pauses, est_paused_s as above; est_over_measured; and
//   pause_overrun_us, what each pause costs beyond its 10 ms (the sleep's
//   own lateness and the slower work after a wake-up).
// Counters of HourlyRunServer (1,000, 5,000 and 20,000 tags; the run's
// passes driven in-process on two sessions of the server, see
// bench_plant.h):
//   floor_ms, floor_ratio, raw_ms, writes, pauses, est_paused_s as above,
//                     the floor over libpq with prepared statements, one
//                     transaction per schema
//   round_trips       the layer's exchanges with the server per run
//   floor_round_trips the floor's
//   statements_per_tag
//                     statements the server runs per run and tag, as its
//                     statement log lists them (db::ServerStatements)
//   server_fsync, server_sync_commit
//                     the server's fsync and synchronous_commit, 1 on and
//                     0 off, also in the label: on a server without them
//                     a commit waits for no disk
// HourlyRunServerPaused (--paused_all, 5,000 tags) as HourlyRunPaused, with
// the server's durability as above.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/baseline_engine.h"
#include "bench/bench_plant.h"
#include "bench/engine_baseline.h"
#include "bench/sync_count.h"
#include "core/log/error_log.h"
#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "platform/db/db_pg.h"
#include "platform/process/program_folder.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

constexpr std::chrono::duration<double> kPause = kRowPause;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The raw readings one run takes: one reader call per collected tag.
void ReadRawHour(const BenchPlant& plant, DateTime slot_end) {
  int16_t record = 1;
  RawDayFiles files;  // as a run keeps them
  const std::string_view failure = RawDataGetValueFailureMessage(60);
  for (const BenchTag& tag : plant.tags()) {
    if (!IsCollectedTag(tag.kind, tag.collection)) continue;
    const RawReaderContext ctx{ProgramFolder(), slot_end, record++, 60, &files};
    benchmark::DoNotOptimize(RawDataGetValue(ctx, tag.kind, tag.collection, tag.name, failure));
  }
}

// What an hourly run writes and pauses for, and the run as the plant runs it.
void SetHourCounters(benchmark::State& state, const BenchPlant& plant, DateTime last_hour,
                     const BaselineWork& work, double run_s) {
  const double n = static_cast<double>(state.iterations());
  const int64_t pauses = plant.PausesPerRun(last_hour);
  state.counters["writes"] = static_cast<double>(work.writes);
  state.counters["pauses"] = static_cast<double>(pauses);
  state.counters["est_paused_s"] = run_s / n + static_cast<double>(pauses) * kPause.count();
}

void HourlyRun(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, false);
  if (!plant) return;
  const int64_t log_bytes = plant->LogBytes();
  RunTotals t;
  double sqlite_s = 0, run_cpu_s = 0, sqlite_cpu_s = 0;
  int64_t syncs = 0;
  BaselineWork work;
  DateTime last_hour;
  for (auto _ : state) {
    try {
      last_hour = plant->TakeFreshHour();
      {
        // Before the run: the baselines' writes are then overwritten by
        // the run's own (engine_baseline.h).
        Untimed untimed(state);
        Clock::time_point start = Clock::now();
        const double cpu = ThreadCpuSeconds();
        work = RunEngineBaseline(plant->target(), last_hour, BaselineCommits::kGroups);
        sqlite_cpu_s += ThreadCpuSeconds() - cpu;
        sqlite_s += SecondsSince(start);
        start = Clock::now();
        RunEngineBaseline(plant->target(), last_hour, BaselineCommits::kOneTransaction);
        t.floor_s += SecondsSince(start);
      }
      const int64_t syncs_before = SyncsSoFar();
      const Clock::time_point start = Clock::now();
      const double cpu = ThreadCpuSeconds();
      plant->RunHour(last_hour, kNoPause);
      run_cpu_s += ThreadCpuSeconds() - cpu;
      t.run_s += SecondsSince(start);
      syncs += SyncsSoFar() - syncs_before;

      Untimed untimed(state);
      const Clock::time_point raw_start = Clock::now();
      ReadRawHour(*plant, last_hour);
      t.raw_s += SecondsSince(raw_start);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (!FinishRun(state, t, log_bytes, plant->LogBytes(), "")) return;
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = sqlite_s / n * 1e3;
  state.counters["ratio"] = t.run_s / sqlite_s;
  state.counters["cpu_ratio"] = run_cpu_s / sqlite_cpu_s;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
  SetHourCounters(state, *plant, last_hour, work, t.run_s);
}

void HourlyRunServer(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, true);
  if (!plant) return;
  const int64_t log_bytes = plant->LogBytes();
  RunTotals t;
  int64_t statements = 0;
  BaselineWork work;
  DateTime last_hour;
  for (auto _ : state) {
    try {
      last_hour = plant->TakeFreshHour();
      {
        Untimed untimed(state);
        const int64_t before = BaselineRoundTrips();
        const Clock::time_point start = Clock::now();
        work = RunEngineBaseline(plant->target(), last_hour, BaselineCommits::kOneTransaction);
        t.floor_s += SecondsSince(start);
        t.floor_round_trips += BaselineRoundTrips() - before;
      }
      const int64_t before = db::ServerRoundTrips();
      const int64_t statements_before = db::ServerStatements();
      const Clock::time_point start = Clock::now();
      plant->RunHour(last_hour, kNoPause);
      t.run_s += SecondsSince(start);
      t.round_trips += db::ServerRoundTrips() - before;
      statements += db::ServerStatements() - statements_before;

      Untimed untimed(state);
      const Clock::time_point raw_start = Clock::now();
      ReadRawHour(*plant, last_hour);
      t.raw_s += SecondsSince(raw_start);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (!FinishRun(state, t, log_bytes, plant->LogBytes(), plant->target().server_uri)) return;
  state.counters["statements_per_tag"] =
      static_cast<double>(statements) / static_cast<double>(state.iterations() * state.range(0));
  SetHourCounters(state, *plant, last_hour, work, t.run_s);
}

void HourlyRunPausedOn(benchmark::State& state, bool on_server) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, on_server);
  if (!plant) return;
  double unpaused_s = 0, paused_s = 0;
  DateTime last_hour;
  for (auto _ : state) {
    try {
      {
        Untimed untimed(state);
        const DateTime hour = plant->TakeFreshHour();
        const Clock::time_point start = Clock::now();
        plant->RunHour(hour, kNoPause);
        unpaused_s += SecondsSince(start);
      }
      last_hour = plant->TakeFreshHour();
      const Clock::time_point start = Clock::now();
      plant->RunHour(last_hour, kRowPause);
      paused_s += SecondsSince(start);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (state.error_occurred()) return;
  const double n = static_cast<double>(state.iterations());
  const double pauses = static_cast<double>(plant->PausesPerRun(last_hour));
  const double estimate = unpaused_s / n + pauses * kPause.count();
  state.counters["unpaused_ms"] = unpaused_s / n * 1e3;
  state.counters["pauses"] = pauses;
  state.counters["est_paused_s"] = estimate;
  state.counters["est_over_measured"] = estimate / (paused_s / n);
  state.counters["pause_overrun_us"] =
      ((paused_s - unpaused_s) / n / pauses - kPause.count()) * 1e6;
  if (on_server) ReportServerDurability(state, plant->target().server_uri);
}

void HourlyRunPaused(benchmark::State& state) { HourlyRunPausedOn(state, false); }
void HourlyRunServerPaused(benchmark::State& state) { HourlyRunPausedOn(state, true); }

// Iterations per plant: enough for a steady mean, within the plant's 22
// fresh hours (a paused iteration takes two).
int UnpausedIterations(int tags) {
  return tags <= 100 ? 20 : tags <= 1000 ? 10 : tags <= 5000 ? 5 : 2;
}
int PausedIterations(int tags) { return tags <= 100 ? 3 : 1; }

void RegisterServer(bool paused_all) {
  for (int tags : {1000, 5000, 20000}) {
    benchmark::RegisterBenchmark("HourlyRunServer", HourlyRunServer)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(UnpausedIterations(tags))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  if (!paused_all) return;
  benchmark::RegisterBenchmark("HourlyRunServerPaused", HourlyRunServerPaused)
      ->Arg(5000)
      ->ArgName("tags")
      ->Iterations(PausedIterations(5000))
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

void RegisterAll(bool paused_all) {
  for (int tags : {100, 1000, 5000}) {
    benchmark::RegisterBenchmark("HourlyRun", HourlyRun)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(UnpausedIterations(tags))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (int tags : {100, 1000, 5000}) {
    if (tags > 100 && !paused_all) continue;
    benchmark::RegisterBenchmark("HourlyRunPaused", HourlyRunPaused)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(PausedIterations(tags))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  if (test::PgAvailable()) RegisterServer(paused_all);
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  bool paused_all = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--paused_all") {
      paused_all = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  velmori::SetProgramName("集計");
  velmori::bench::RegisterAll(paused_all);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
