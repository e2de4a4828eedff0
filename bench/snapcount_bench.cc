// Times one snapcount run as the plant runs it, with its pauses, on plants
// of 100, 1,000 and 5,000 tags (SQLite): how often a plant of a given size
// can run it. Its hour pass runs unpaced; its two roll-ups pause 10 ms for
// each source row, the day's row and the month's row of every tag.
//
//   snapcount_bench     (5,000 tags take about two minutes per run)
//
// Counters:
//   unpaused_ms   the same run without the pauses, just before
//   pauses        pauses one run takes
//   ms_per_tag    the paused run's time per tag of the plant
//
// With VELMORI_TEST_PG (a cluster's base URI, PGPASSFILE its password
// file) also SnapcountRunServer: the run unpaused on a plant whose
// databases are on that server, reached as a client PC reaches it, through
// a proxy that delays every piece of data by one_way_ms each way
// (delay_proxy.h; 0: the loopback as it is). Its counters:
//   round_trips          the layer's exchanges with the server per run
//   round_trips_per_tag  the same per tag of the plant
//   server_fsync, server_sync_commit  as hourly_bench gives them

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_plant.h"
#include "bench/delay_proxy.h"
#include "platform/db/db_pg.h"
#include "snapcount/snapcount_run.h"

namespace velmori::bench {
namespace {

constexpr int kPlantPauseMs = 10;

double RunSeconds(int pause_ms) {
  const auto start = std::chrono::steady_clock::now();
  if (RunCurrentPointAggregation(pause_ms) != 0) {
    throw std::runtime_error("the snapcount run failed; see the plant's error log");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SnapcountRun(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, false);
  if (!plant) return;
  // Halfway through an hour of the plant's day, whose rows the plant has.
  const DateTime now = AddMinutes(AddHours(plant->first_day(), 10), 35);
  const DateTime slot_end = SnapSlotEnd(now);
  double unpaused_s = 0;
  double paused_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetNowForTest(now);
    unpaused_s += RunSeconds(0);
    state.ResumeTiming();
    SetNowForTest(now);
    paused_s += RunSeconds(kPlantPauseMs);
  }
  const double n = static_cast<double>(state.iterations());
  const double tags = static_cast<double>(plant->tags().size());
  // The day's rows and the month's rows, one pause each.
  const int64_t pauses = plant->PausesPerRun(slot_end) - static_cast<int64_t>(tags);
  state.counters["unpaused_ms"] = unpaused_s / n * 1e3;
  state.counters["pauses"] = static_cast<double>(pauses);
  state.counters["ms_per_tag"] = paused_s / n * 1e3 / tags;
}

void SnapcountRunServer(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, true);
  if (!plant) return;
  const std::string uri = plant->target().server_uri;
  DelayProxy link(UriPort(uri));
  plant->SetConfig("DB", "Name", link.Through(uri));
  link.SharePasswordFile(plant->folder());
  const DateTime now = AddMinutes(AddHours(plant->first_day(), 10), 35);
  int64_t round_trips = 0;
  for (auto _ : state) {
    SetNowForTest(now);
    link.SetOneWayDelayMs(static_cast<int>(state.range(1)));
    const int64_t before = db::ServerRoundTrips();
    try {
      RunSeconds(0);
    } catch (const std::exception& e) {
      state.SkipWithError((e.what() + (": " + plant->LogText())).c_str());
      break;
    }
    round_trips += db::ServerRoundTrips() - before;
    link.SetOneWayDelayMs(0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["round_trips"] = static_cast<double>(round_trips) / n;
  state.counters["round_trips_per_tag"] =
      static_cast<double>(round_trips) / n / static_cast<double>(plant->tags().size());
  ReportServerDurability(state, uri);
}

BENCHMARK(SnapcountRun)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  if (velmori::test::PgAvailable()) {
    for (const int one_way_ms : {0, 50}) {
      benchmark::RegisterBenchmark("SnapcountRunServer", velmori::bench::SnapcountRunServer)
          ->Args({1000, one_way_ms})
          ->ArgNames({"tags", "one_way_ms"})
          ->Iterations(1)
          ->Unit(benchmark::kSecond)
          ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
