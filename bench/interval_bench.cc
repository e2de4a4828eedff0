// Times one fivecount run (a 5-minute slot into D_5DAT) and one halfcount
// run (a 30-minute slot into D_30DAT) on plants of 1,000, 5,000 and 20,000
// tags (interval_plant.h), next to what the database engine alone needs
// for the same row reads and writes.
//
// FivecountProcess and HalfcountProcess (FivecountProcessServer and
// HalfcountProcessServer with VELMORI_TEST_PG) run the built program as
// the scheduler starts it: a process per slot, with what every run pays
// beyond its passes (the start and the loading of its libraries, the
// running flag and its syncs, the lock, the close), beside the floor as a
// process of its own (interval_floor). Their counters, per run: floor_ms,
// floor_ratio, cpu_ms and floor_cpu_ms, syncs and floor_syncs (both
// counted in the process), and load, the load average as the benchmark
// ends.
//
// FivecountRun and HalfcountRun time the run's passes in-process; with VELMORI_TEST_PG (a cluster's
// base URI, PGPASSFILE its password file) also, as FivecountRunServer and
// HalfcountRunServer, on plants whose databases are on that server, the
// run's passes driven in-process on two sessions of the server.
//
// A plant is kept for the repetitions of its benchmark
// (--benchmark_repetitions): a 20,000-tag plant takes long to make, and
// each repetition's runs are later slots of its day, so each still adds
// its rows as a scheduled run does.
//
// Counters:
//   sqlite_ms    the engine alone, committed as the run commits: the tag
//                master read in TAG order, the slot's rows read, one
//                INSERT per collected tag, the slot's rows read again and
//                one INSERT per calculated tag, committed in groups of
//                master rows as the run's, then the purge DELETE, the
//                log checkpointed once at the end as the run's
//   ratio        run time / sqlite_ms
//   raw_ms       the run's raw-file reads alone, one per collected tag
//   floor_ms     the floor of the whole job: the engine alone, the same
//                reads and writes in one transaction, prepared statements,
//                the same durability; and the raw reads (raw_ms)
//   floor_ratio  run time / floor_ms
//   syncs        syncs (fsync, fdatasync) per run
// On a server floor_ms (over libpq) and floor_ratio as above; in place of
// sqlite_ms, ratio and syncs: round_trips, the layer's exchanges with the
// server per run, floor_round_trips, the floor's, and server_fsync and
// server_sync_commit, the server's fsync and synchronous_commit (1 on,
// 0 off; also in the label).

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "bench/baseline_engine.h"
#include "bench/bench_plant.h"
#include "bench/interval_floor.h"
#include "bench/interval_plant.h"
#include "bench/process_run.h"
#include "bench/sync_count.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "core/run/write_groups.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "interval/interval_backup.h"
#include "interval/interval_build.h"
#include "platform/db/db_pg.h"
#include "platform/process/program_folder.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reads and writes of one slot's run straight against the engine.
void RunBaseline(const IntervalPlant& plant, DateTime slot_end, Commits commits) {
  const std::unique_ptr<BaselineDb> master = plant.BaselineMaster();
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  master->Prepare(AllTagsSql())->Drain();
  // As the run, the file's log meets the file once, at the end.
  const bool as_the_run = commits == Commits::kAsTheRun && !plant.on_server();
  if (as_the_run) data->Exec("PRAGMA wal_autocheckpoint = 0");
  WriteSlotRows(*data, plant.build(), plant.tags(), slot_end, IntervalPlant::kRetentionYears,
                commits);
  if (as_the_run) data->Exec("PRAGMA wal_checkpoint(PASSIVE)");
}

// Takes the baseline's rows out again, so the run adds its own.
void RemoveSlot(const IntervalPlant& plant, DateTime slot_end) {
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  const auto st = data->Prepare("DELETE FROM " + std::string(plant.build().table) + " WHERE " +
                                col::kDate + " = ?");
  st->Bind(1, Cell(ToIsoText(slot_end)));
  st->Write();
}

// The plant of the benchmark that runs, kept while its repetitions run,
// and the slots of its day still free.
std::unique_ptr<IntervalPlant> kept;
int slots_left = 0;

// The kept plant, made anew for another build, size or engine, or when too
// few of its slots are left for `runs` more runs. None, and the benchmark
// skipped, when it cannot be made.
IntervalPlant* PlantFor(benchmark::State& state, const IntervalBuild& build, bool on_server,
                        int64_t runs) {
  const int tags = static_cast<int>(state.range(0));
  const int slots_per_day = 24 * 60 / build.minutes - 1;
  if (!kept || &kept->build() != &build || kept->tag_count() != tags ||
      kept->on_server() != on_server || slots_left < runs) {
    kept.reset();
    try {
      kept = std::make_unique<IntervalPlant>(build, tags, on_server);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return nullptr;
    }
    slots_left = slots_per_day;
  }
  slots_left -= static_cast<int>(runs);
  return kept.get();
}

void TimeIntervalRuns(benchmark::State& state, const IntervalBuild& build, bool on_server) {
  SetProgramName(std::string(build.program));
  IntervalPlant* const plant = PlantFor(state, build, on_server, state.max_iterations);
  if (plant == nullptr) return;
  const int64_t log_bytes = plant->LogBytes();
  RunTotals t;
  double as_run_s = 0;
  int64_t syncs = 0;
  for (auto _ : state) {
    try {
      DateTime slot;
      {
        Untimed untimed(state);
        slot = plant->TakeSlot();
        Clock::time_point start;
        if (!on_server) {
          start = Clock::now();
          RunBaseline(*plant, slot, Commits::kAsTheRun);
          as_run_s += SecondsSince(start);
          RemoveSlot(*plant, slot);
        }
        const int64_t floor_before = BaselineRoundTrips();
        start = Clock::now();
        RunBaseline(*plant, slot, Commits::kOneTransaction);
        t.floor_s += SecondsSince(start);
        t.floor_round_trips += BaselineRoundTrips() - floor_before;
        RemoveSlot(*plant, slot);
        start = Clock::now();
        ReadRawSlot(ProgramFolder(), plant->build(), plant->tags(), slot);
        t.raw_s += SecondsSince(start);
      }
      const int64_t syncs_before = SyncsSoFar();
      const int64_t round_trips_before = db::ServerRoundTrips();
      const Clock::time_point start = Clock::now();
      plant->RunSlot(slot);
      t.run_s += SecondsSince(start);
      syncs += SyncsSoFar() - syncs_before;
      t.round_trips += db::ServerRoundTrips() - round_trips_before;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  SetNowForTest(DateTime{-1});
  if (!FinishRun(state, t, log_bytes, plant->LogBytes(), plant->server_uri())) return;
  if (on_server) return;
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = as_run_s / n * 1e3;
  state.counters["ratio"] = t.run_s / as_run_s;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
}

// The built program as the scheduler starts it, a process per slot,
// beside the floor as a process of its own (interval_floor), each on a
// slot that starts no other program.
void TimeIntervalProcesses(benchmark::State& state, const IntervalBuild& build, bool on_server) {
  IntervalPlant* const plant = PlantFor(state, build, on_server, 2 * state.max_iterations);
  if (plant == nullptr) return;
  const int64_t log_bytes = plant->LogBytes();
  ProcessTotals t;
  for (auto _ : state) {
    try {
      DateTime slot;
      {
        Untimed untimed(state);
        slot = plant->TakeUnchainedSlot();
        t.Add(t.floor, plant->RunFloorProcess(slot));
        RemoveSlot(*plant, slot);
      }
      const ProcessRun run = plant->RunSlotProcess(slot);
      t.Add(t.run, run);
      state.SetIterationTime(run.wall_s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (state.error_occurred()) return;
  if (plant->LogBytes() != log_bytes) {
    state.SkipWithError("a timed run wrote to the error log: its time is not a clean run's");
    return;
  }
  ReportProcessRuns(state, t);
  if (on_server) ReportServerDurability(state, plant->server_uri());
}

void FivecountProcess(benchmark::State& state) {
  TimeIntervalProcesses(state, IntervalBuildFor(5), false);
}
void FivecountProcessServer(benchmark::State& state) {
  TimeIntervalProcesses(state, IntervalBuildFor(5), true);
}
void HalfcountProcess(benchmark::State& state) {
  TimeIntervalProcesses(state, IntervalBuildFor(30), false);
}
void HalfcountProcessServer(benchmark::State& state) {
  TimeIntervalProcesses(state, IntervalBuildFor(30), true);
}

void FivecountRun(benchmark::State& state) { TimeIntervalRuns(state, IntervalBuildFor(5), false); }
void FivecountRunServer(benchmark::State& state) {
  TimeIntervalRuns(state, IntervalBuildFor(5), true);
}
void HalfcountRun(benchmark::State& state) { TimeIntervalRuns(state, IntervalBuildFor(30), false); }
void HalfcountRunServer(benchmark::State& state) {
  TimeIntervalRuns(state, IntervalBuildFor(30), true);
}

// Runs per repetition: five repetitions stay within halfcount's 47 slots
// of a day on one plant.
int Iterations(int tags) { return tags <= 1000 ? 8 : tags <= 5000 ? 4 : 2; }
// A whole program's run takes two slots (the floor's is taken out again,
// but the plant's slots are counted per run) and a halfcount skips the
// full hours, which start 集計: fewer runs fit a day.
int ProcessIterations(int tags) { return tags <= 1000 ? 4 : tags <= 5000 ? 2 : 1; }

void Register(const char* name, void (*run)(benchmark::State&), bool process = false) {
  for (int tags : {1000, 5000, 20000}) {
    auto* b = benchmark::RegisterBenchmark(name, run)
                  ->Arg(tags)
                  ->ArgName("tags")
                  ->Iterations(process ? ProcessIterations(tags) : Iterations(tags))
                  ->Unit(benchmark::kMillisecond);
    if (process) {
      b->UseManualTime();
    } else {
      b->UseRealTime();
    }
  }
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  using namespace velmori::bench;
  Register("FivecountProcess", FivecountProcess, true);
  Register("HalfcountProcess", HalfcountProcess, true);
  Register("FivecountRun", FivecountRun);
  Register("HalfcountRun", HalfcountRun);
  if (velmori::test::PgAvailable()) {
    Register("FivecountProcessServer", FivecountProcessServer, true);
    Register("HalfcountProcessServer", HalfcountProcessServer, true);
    Register("FivecountRunServer", FivecountRunServer);
    Register("HalfcountRunServer", HalfcountRunServer);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  kept.reset();  // its server database dropped while the process still can
  benchmark::Shutdown();
  return 0;
}
