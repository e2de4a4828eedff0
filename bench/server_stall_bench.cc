// How long the built 集計 on a server installation (mkinstall --database)
// waits on a server process that stopped answering (SIGSTOP) with the
// default [DB] Name, no statement_timeout of its own: the program's own
// bound, the server's default statement limit and its margin, is what ends
// it. The run is stopped inside its first group, waiting on a row another
// session holds, so the stop falls mid-run at the same place every time.
//
//   VELMORI_TEST_PG=... server_stall_bench   (about 5 minutes per run)
//
// Counters:
//   stop_to_end_s  from the SIGSTOP to the run's end
//   status         the run's exit status (1: it failed the hour, as it must)
//   log_lines      lines the run wrote to the error log (2 expected)
//   bound_named    1 when the second names the 290 s the run waited
//   flag_down      1 when [SYUKEI] FLG is "0" after the run
//   load           the machine's load average over the last minute at the end

#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"
#include "testsupport/pg_database.h"
#include "testsupport/wait.h"

namespace velmori::bench {
namespace {

constexpr char kNow[] = "2024/01/05 11:05:00";

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

void HourlyRunOnAStoppedServer(benchmark::State& state) {
  test::PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", test::DbEngine::kPostgres);
  const test::PgDatabase& server = *plant.server();
  plant.AddTag({.name = "T0"});
  const int64_t second = plant.AddTag({.name = "T1"});
  std::map<std::string, std::map<int, double>> m;
  test::PlantFixture::FillHour(m["T0"], 11, 5);
  test::PlantFixture::FillHour(m["T1"], 11, 7);
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE) VALUES (?, ?)",
                       {second, std::string("2024/1/5")});
  plant.CloseDatabases();
  const auto sessions = [&](const std::string& where) {
    return Trimmed(server.Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND " + where));
  };

  double stop_to_end_s = 0;
  int status = -1;
  size_t log_lines = 0;
  bool flag_down = false;
  bool bound_named = false;
  for (auto _ : state) {
    // Another session holds the second tag's row, so the run waits on it.
    const std::string holder =
        "PGAPPNAME=velmori_holder psql -X -q -d '" + server.uri() +
        "' -c 'BEGIN; SELECT 1 FROM data.d_ddat WHERE tag_id = " + std::to_string(second) +
        " FOR UPDATE; SELECT pg_sleep(600); COMMIT' >/dev/null 2>&1 &";
    if (std::system(holder.c_str()) != 0 || !test::WaitUntil([&] {
          return sessions("application_name = 'velmori_holder' AND wait_event = 'PgSleep'") == "1";
        })) {
      state.SkipWithError("the holding session did not start");
      return;
    }
    const pid_t run = fault::Start(plant.Path("集計"), kNow, "", plant.Path("output.txt"));
    const std::string waiting = "application_name = 'velmori-hourly' AND wait_event_type = 'Lock'";
    if (!test::WaitUntil([&] { return sessions(waiting) == "1"; })) {
      state.SkipWithError("the run never waited on the held row");
      return;
    }
    const pid_t backend = std::stoi(Trimmed(server.Psql(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND " + waiting)));
    kill(backend, SIGSTOP);
    const auto stopped_at = std::chrono::steady_clock::now();
    status = fault::WaitAtMost(run, std::chrono::seconds(600));
    stop_to_end_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped_at).count();
    kill(backend, SIGCONT);
    server.Psql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
        "current_database() AND application_name = 'velmori_holder'");
    const std::vector<std::string> lines =
        fault::LogLines(Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT")));
    log_lines = lines.size();
    // The program's own bound, named in the failure's second line.
    bound_named =
        lines.size() == 2 && lines[1].find("did not answer within 290 s") != std::string::npos;
    flag_down = ReadConfigValue("SYUKEI", "FLG") == "0";
  }
  state.counters["stop_to_end_s"] = stop_to_end_s;
  state.counters["status"] = status;
  state.counters["log_lines"] = static_cast<double>(log_lines);
  state.counters["flag_down"] = flag_down ? 1 : 0;
  state.counters["bound_named"] = bound_named ? 1 : 0;
  state.counters["load"] = LoadAverage();
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  if (velmori::test::PgAvailable()) {
    benchmark::RegisterBenchmark("HourlyRunOnAStoppedServer",
                                 velmori::bench::HourlyRunOnAStoppedServer)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
