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
// HourlyRunBesideClient: the server's hourly run (its passes in-process on
// the server, as hourly_bench drives them) alone, then while a client PC's
// snapcount runs one after another through the link on the same plant,
// started 1, 4, 8, 12 and 16 s into the client's runs:
//   alone_ms, beside_ms  the hourly run's time alone and its longest beside
//                        the client
//   beside_over_alone    how much the client's runs hold it up at worst
//   client_runs          the client's runs meanwhile

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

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

void HourlyRunBesideClient(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, true);
  if (!plant) return;
  const std::string uri = plant->target().server_uri;
  DelayProxy link(UriPort(uri));
  plant->SetConfig("DB", "Name", link.Through(uri));
  link.SharePasswordFile(plant->folder());
  double alone_s = 0, beside_s = 0;
  int client_runs = 0;
  for (auto _ : state) {
    DateTime hour = plant->TakeFreshHour();
    auto start = std::chrono::steady_clock::now();
    plant->RunHour(hour, 0);
    alone_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The client's runs see the clock the hourly run sets: the hour after.
    hour = plant->TakeFreshHour();
    SetNowForTest(AddMinutes(hour, 5));
    link.SetOneWayDelayMs(static_cast<int>(state.range(1)));
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    std::string failure;
    std::thread client([&] {
      while (!stop) {
        if (RunCurrentPointAggregation(0) != 0) {
          failure = "the client's snapcount run failed: " + plant->LogText();
          return;
        }
        ++runs;
      }
    });
    // Into the client's hour pass and its roll-ups, whose rows the hourly
    // run writes too.
    double longest_s = 0;
    auto client_start = std::chrono::steady_clock::now();
    for (const int offset_s : {1, 4, 8, 12, 16}) {
      std::this_thread::sleep_until(client_start + std::chrono::seconds(offset_s));
      start = std::chrono::steady_clock::now();
      try {
        plant->RunHour(hour, 0);
      } catch (const std::exception& e) {
        failure = e.what();
        break;
      }
      longest_s =
          std::max(longest_s,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      hour = plant->TakeFreshHour();
    }
    beside_s += longest_s;
    stop = true;
    client.join();
    link.SetOneWayDelayMs(0);
    client_runs += runs;
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["alone_ms"] = alone_s / n * 1e3;
  state.counters["beside_ms"] = beside_s / n * 1e3;
  state.counters["beside_over_alone"] = beside_s / alone_s;
  state.counters["client_runs"] = client_runs / n;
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
    for (const int tags : {1000, 5000}) {
      for (const int one_way_ms : {0, 50}) {
        benchmark::RegisterBenchmark("SnapcountRunServer", velmori::bench::SnapcountRunServer)
            ->Args({tags, one_way_ms})
            ->ArgNames({"tags", "one_way_ms"})
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
      }
    }
    benchmark::RegisterBenchmark("HourlyRunBesideClient", velmori::bench::HourlyRunBesideClient)
        ->Args({1000, 50})
        ->ArgNames({"tags", "one_way_ms"})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
