// Times one fivecount run (a 5-minute slot into D_5DAT) and one halfcount
// run (a 30-minute slot into D_30DAT) on plants of 1,000, 5,000 and 20,000
// tags (interval_plant.h), next to what the database engine alone needs
// for the same row reads and writes; with VELMORI_TEST_PG (a cluster's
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
//                master rows as the run's, then the purge DELETE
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
#include "bench/interval_plant.h"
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
#include "platform/program_folder.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

enum class Commits { kAsTheRun, kOneTransaction };

// The baseline's commits: as the run makes them, one per group of master
// rows (write_groups.h), or one for everything.
class BaselineGroups {
 public:
  BaselineGroups(BaselineDb& data, Commits commits) : data_(data), commits_(commits) {
    data_.Begin();
    open_ = true;
  }
  void BeginRow() {
    if (!open_) data_.Begin();
    open_ = true;
  }
  void EndRow() {
    if (commits_ == Commits::kAsTheRun && ++rows_ == kRowsPerWriteGroup) Finish();
  }
  void Finish() {
    if (open_) data_.Commit();
    open_ = false;
    rows_ = 0;
  }

 private:
  BaselineDb& data_;
  Commits commits_;
  bool open_ = false;
  int rows_ = 0;
};

// The reads and writes of one slot's run straight against the engine.
void RunBaseline(const IntervalPlant& plant, DateTime slot_end, Commits commits) {
  const std::unique_ptr<BaselineDb> master = plant.BaselineMaster();
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  const std::string table(plant.build().table);
  const Cell date = ToIsoText(slot_end);
  BaselineGroups groups(*data, commits);

  master->Prepare(AllTagsSql())->Drain();

  const auto slot = data->Prepare(RowsWhereSql(table, col::kDate));
  slot->Bind(1, date);
  slot->Drain();
  const auto insert = data->Prepare("INSERT INTO " + table + " (" +
                                    JoinedNames({col::kTagId, col::kDate, col::kData}, ", ") +
                                    ") VALUES (?, ?, ?)");
  for (const IntervalTag& tag : plant.tags()) {
    groups.BeginRow();
    if (IsCollectedTag(tag.kind, tag.collection)) {
      insert->Bind(1, tag.id);
      insert->Bind(2, date);
      insert->Bind(3, 50.5);
      insert->Write();
    }
    groups.EndRow();
  }
  groups.BeginRow();
  slot->Bind(1, date);
  slot->Drain();
  for (const IntervalTag& tag : plant.tags()) {
    if (tag.kind != kCalcTag) continue;
    groups.BeginRow();
    insert->Bind(1, tag.id);
    insert->Bind(2, date);
    insert->Bind(3, 101.0);
    insert->Write();
    groups.EndRow();
  }
  // The run's purge is a statement of its own; the floor's joins the rest.
  if (commits == Commits::kAsTheRun) groups.Finish();
  const auto purge = data->Prepare("DELETE FROM " + table + " WHERE " + col::kDate + " <= ?");
  purge->Bind(1, Cell(ToIsoText(IntervalPurgeCutoff(slot_end, IntervalPlant::kRetentionYears))));
  purge->Write();
  groups.Finish();
}

// Takes the baseline's rows out again, so the run adds its own.
void RemoveSlot(const IntervalPlant& plant, DateTime slot_end) {
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  const auto st = data->Prepare("DELETE FROM " + std::string(plant.build().table) + " WHERE " +
                                col::kDate + " = ?");
  st->Bind(1, Cell(ToIsoText(slot_end)));
  st->Write();
}

// The raw readings one run takes: one reader call per collected tag.
void ReadRawSlot(const IntervalPlant& plant, DateTime slot_end) {
  int16_t record = 1;
  RawDayFiles files;  // as a run keeps them
  const int minutes = plant.build().minutes;
  const std::string_view failure = RawDataGetValueFailureMessage(minutes);
  for (const IntervalTag& tag : plant.tags()) {
    if (!IsCollectedTag(tag.kind, tag.collection)) continue;
    const RawReaderContext ctx{ProgramFolder(), slot_end, record++, minutes, &files};
    benchmark::DoNotOptimize(RawDataGetValue(ctx, tag.kind, tag.collection, tag.name, failure));
  }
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
        ReadRawSlot(*plant, slot);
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

void Register(const char* name, void (*run)(benchmark::State&)) {
  for (int tags : {1000, 5000, 20000}) {
    benchmark::RegisterBenchmark(name, run)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(Iterations(tags))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  using namespace velmori::bench;
  Register("FivecountRun", FivecountRun);
  Register("HalfcountRun", HalfcountRun);
  if (velmori::test::PgAvailable()) {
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
