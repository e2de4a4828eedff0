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
// ServerRunsAfterDeadClient: the server's hourly run and fivecount's slot
// (their passes in-process on the server) alone; then a client PC's
// snapcount through the link, whose cable is pulled (DelayProxy::Pull)
// while the client is inside a write (pull_in_transaction 0: once its
// session holds a table's write lock; 1: once it waits on the link inside
// a transaction), and the same two runs at once:
//   hourly_alone_ms, fivecount_alone_ms  each alone
//   hourly_after_ms, fivecount_after_ms  each right after the pull
//   hourly_ok, fivecount_ok              1 when the run after the pull succeeded
//   pulled_in_run        1 when the pull came before the client's run ended
//   held_in_transaction, held_advisory, held_row_excl
//                        the dead client's sessions inside a transaction,
//                        its schema locks and table write locks, 0.2 s
//                        after the pull
//   freed_s              from the pull until no session of the dead client
//                        was inside a transaction (-1: not within 120 s)
//   label                the statement that transaction last ran
//   load                 the load average over the last minute at the end

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_plant.h"
#include "bench/delay_proxy.h"
#include "bench/server_slot.h"
#include "core/run/aggregation_run.h"
#include "interval/interval_build.h"
#include "platform/db/db_pg.h"
#include "snapcount/snapcount_run.h"

namespace velmori::bench {
namespace {

double RunSeconds(std::chrono::milliseconds pause) {
  const auto start = std::chrono::steady_clock::now();
  if (RunCurrentPointAggregation(pause) != 0) {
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
    unpaused_s += RunSeconds(kNoPause);
    state.ResumeTiming();
    SetNowForTest(now);
    paused_s += RunSeconds(kRowPause);
  }
  const double n = static_cast<double>(state.iterations());
  const double tags = static_cast<double>(plant->tags().size());
  // The day's rows and the month's rows, one pause each.
  const int64_t pauses = plant->PausesPerRun(slot_end) - static_cast<int64_t>(tags);
  state.counters["unpaused_ms"] = unpaused_s / n * 1e3;
  state.counters["pauses"] = static_cast<double>(pauses);
  state.counters["ms_per_tag"] = paused_s / n * 1e3 / tags;
}

// The plant's programs reach its server through `link`, as a client PC at
// a distance does; `suffix` follows the URI.
void ReachThrough(DelayProxy& link, BenchPlant& plant, const std::string& uri,
                  const std::string& suffix = "") {
  plant.SetConfig("DB", "Name", link.Through(uri) + suffix);
  link.SharePasswordFile(plant.folder());
}

void SnapcountRunServer(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, true);
  if (!plant) return;
  const std::string uri = plant->target().server_uri;
  DelayProxy link(UriPort(uri));
  ReachThrough(link, *plant, uri);
  const DateTime now = AddMinutes(AddHours(plant->first_day(), 10), 35);
  int64_t round_trips = 0;
  for (auto _ : state) {
    SetNowForTest(now);
    link.SetOneWayDelay(std::chrono::milliseconds(state.range(1)));
    const int64_t before = db::ServerRoundTrips();
    try {
      RunSeconds(kNoPause);
    } catch (const std::exception& e) {
      state.SkipWithError((e.what() + (": " + plant->LogText())).c_str());
      break;
    }
    round_trips += db::ServerRoundTrips() - before;
    link.SetOneWayDelay({});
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
  ReachThrough(link, *plant, uri);
  double alone_s = 0, beside_s = 0;
  int client_runs = 0;
  for (auto _ : state) {
    DateTime hour = plant->TakeFreshHour();
    auto start = std::chrono::steady_clock::now();
    plant->RunHour(hour, kNoPause);
    alone_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The client's runs see the clock the hourly run sets: the hour after.
    hour = plant->TakeFreshHour();
    SetNowForTest(AddMinutes(hour, 5));
    link.SetOneWayDelay(std::chrono::milliseconds(state.range(1)));
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    std::string failure;
    std::thread client([&] {
      while (!stop) {
        if (RunCurrentPointAggregation(kNoPause) != 0) {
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
        plant->RunHour(hour, kNoPause);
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
    link.SetOneWayDelay({});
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

// fivecount's passes for the slot ending at `end`, on the server directly,
// as the server PC runs them; seconds taken, or -1 when the run failed.
double FiveMinuteSlotSeconds(const std::string& uri, DateTime end, std::string& failure) {
  const auto start = std::chrono::steady_clock::now();
  try {
    RunIntervalSlotOnServer(uri, IntervalBuildFor(5), end, kRetentionYears);
  } catch (const std::exception& e) {
    failure = std::string("fivecount: ") + e.what();
    return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double HourSeconds(const BenchPlant& plant, DateTime hour, std::string& failure) {
  const auto start = std::chrono::steady_clock::now();
  try {
    plant.RunHour(hour, kNoPause);
  } catch (const std::exception& e) {
    failure = std::string("集計: ") + e.what();
    return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One number a query on the server gives; -1 when it gives none.
int64_t ServerCount(PGconn* pg, const std::string& sql) {
  PGresult* r = PQexec(pg, sql.c_str());
  int64_t n = -1;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
    n = std::atoll(PQgetvalue(r, 0, 0));
  PQclear(r);
  return n;
}

constexpr char kDeadClient[] = "velmori-dead-client";

void ServerRunsAfterDeadClient(benchmark::State& state) {
  const std::unique_ptr<BenchPlant> plant = MakePlant<BenchPlant>(state, true);
  if (!plant) return;
  const std::string uri = plant->target().server_uri;
  auto link = std::make_unique<DelayProxy>(UriPort(uri));
  // Its sessions named, to tell them from the server PC's own.
  ReachThrough(*link, *plant, uri, "?application_name=" + std::string(kDeadClient));
  PGconn* watch = PQconnectdb(uri.c_str());
  if (PQstatus(watch) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(watch));
    PQfinish(watch);
    return;
  }
  const std::string of_client =
      " FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
      "l.granted AND a.application_name = '" +
      std::string(kDeadClient) + "'";
  const std::string client_sessions =
      "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" +
      std::string(kDeadClient) + "'";
  std::string failure;
  for (auto _ : state) {
    const DateTime alone_hour = plant->TakeFreshHour();
    const double hourly_alone = HourSeconds(*plant, alone_hour, failure);
    const double five_alone = FiveMinuteSlotSeconds(uri, AddMinutes(alone_hour, -30), failure);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }

    const DateTime client_hour = plant->TakeFreshHour();
    SetNowForTest(AddMinutes(client_hour, 5));
    link->SetOneWayDelay(std::chrono::milliseconds(state.range(1)));
    std::atomic<bool> client_done{false};
    std::thread client([&] {
      RunCurrentPointAggregation(kNoPause);
      client_done = true;
    });
    // Pulled while the client is inside a write: its session holds a
    // table's write lock, or (pull_in_transaction) waits on the link inside
    // a transaction, the worst moment for the server.
    const std::string pull_when =
        state.range(2) == 0 ? "SELECT count(*)" + of_client + " AND l.mode = 'RowExclusiveLock'"
                            : client_sessions + " AND state = 'idle in transaction'";
    while (!client_done && ServerCount(watch, pull_when) < 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    link->Pull();
    const auto pulled_at = std::chrono::steady_clock::now();
    const bool pulled_in_run = !client_done;
    // What reached the server before the pull has been served by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.counters["held_in_transaction"] =
        static_cast<double>(ServerCount(watch, client_sessions + " AND xact_start IS NOT NULL"));
    state.counters["held_advisory"] = static_cast<double>(
        ServerCount(watch, "SELECT count(*)" + of_client + " AND l.locktype = 'advisory'"));
    state.counters["held_row_excl"] = static_cast<double>(
        ServerCount(watch, "SELECT count(*)" + of_client + " AND l.mode = 'RowExclusiveLock'"));

    // The statement the dead client's transaction last ran, in the label.
    std::string last_statement;
    PGresult* r = PQexec(watch, ("SELECT left(query, 120) FROM pg_stat_activity WHERE "
                                 "application_name = '" +
                                 std::string(kDeadClient) + "' AND xact_start IS NOT NULL")
                                    .c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
      last_statement = PQgetvalue(r, 0, 0);
    PQclear(r);

    // The server's own next runs, at once, on another connection each.
    std::atomic<double> freed_s{-1};
    std::thread watcher([&] {
      PGconn* w = PQconnectdb(uri.c_str());
      while (std::chrono::steady_clock::now() - pulled_at < std::chrono::seconds(120)) {
        if (ServerCount(w, client_sessions + " AND xact_start IS NOT NULL") == 0) {
          freed_s =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - pulled_at).count();
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      PQfinish(w);
    });
    const DateTime server_hour = plant->TakeFreshHour();
    std::string after_failure;
    const double hourly_after = HourSeconds(*plant, server_hour, after_failure);
    const double five_after =
        FiveMinuteSlotSeconds(uri, AddMinutes(server_hour, -30), after_failure);
    watcher.join();
    // The proxy's end closes the client's sockets: its run ends then.
    link.reset();
    client.join();

    state.counters["hourly_alone_ms"] = hourly_alone * 1e3;
    state.counters["fivecount_alone_ms"] = five_alone * 1e3;
    state.counters["hourly_after_ms"] = hourly_after * 1e3;
    state.counters["fivecount_after_ms"] = five_after * 1e3;
    state.counters["hourly_ok"] = hourly_after >= 0 ? 1 : 0;
    state.counters["fivecount_ok"] = five_after >= 0 ? 1 : 0;
    state.counters["pulled_in_run"] = pulled_in_run ? 1 : 0;
    state.counters["freed_s"] = freed_s.load();
    state.SetLabel(after_failure.empty() ? "held in: " + last_statement
                                         : after_failure.substr(0, 300));
  }
  PQfinish(watch);
  std::ifstream loadavg("/proc/loadavg");
  double load = 0;
  loadavg >> load;
  state.counters["load"] = load;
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
    benchmark::RegisterBenchmark("ServerRunsAfterDeadClient",
                                 velmori::bench::ServerRunsAfterDeadClient)
        ->Args({1000, 50, 0})
        ->Args({1000, 50, 1})
        ->ArgNames({"tags", "one_way_ms", "pull_in_transaction"})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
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
