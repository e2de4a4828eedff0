/*
 * Starts a program as a child process with posix_spawn, waits for it, and returns its wall time,
 * CPU time, peak resident size and sync count. ReportProcessRuns turns a benchmark's summed runs
 * into per-run counters. The sync count comes back through a temporary file named after this
 * process's id: its path goes to the preload library in the environment, and the file is read
 * after the child exits and then removed. Two runs at once in one process would share that file.
 */
#include "bench/process_run.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace velmori::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& env) {
  namespace fs = std::filesystem;
  const fs::path count_file =
      fs::temp_directory_path() / ("velmori-syncs." + std::to_string(getpid()));
  std::error_code ec;
  // A stale count from an earlier run is removed first, so the number read later can only be this
  // child's. A missing file only sets the error code.
  fs::remove(count_file, ec);

  std::vector<std::string> environment;
  std::string preload = VELMORI_SYNC_PRELOAD;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // An existing LD_PRELOAD is kept, after the sync library, so that library stays first.
    // substr(11) drops "LD_PRELOAD=".
    if (entry.starts_with("LD_PRELOAD=")) {
      preload += ":" + entry.substr(11);
    } else {
      environment.push_back(entry);
    }
  }
  environment.push_back("LD_PRELOAD=" + preload);
  environment.push_back("VELMORI_SYNC_COUNT_FILE=" + count_file.string());
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp, args;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  for (std::string& a : arguments) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // args[0] is taken as a path and not searched for in PATH, since this is posix_spawn and not
  // posix_spawnp.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("lost " + argv[0]);
  ProcessRun run;
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024;  // given in KiB
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " ended with status " + std::to_string(status));
  }
  std::ifstream counted(count_file);
  // If the library wrote no number this throws, and the file is left for the next run's removal.
  if (!(counted >> run.syncs)) throw std::runtime_error("no sync count from " + argv[0]);
  fs::remove(count_file, ec);
  return run;
}

void ReportProcessRuns(benchmark::State& state, const ProcessTotals& totals) {
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = totals.floor.wall_s / n * 1e3;
  // The ratio of totals needs no division by n: 30 s of runs against 10 s of floors gives 3 for
  // any iteration count.
  state.counters["floor_ratio"] = totals.run.wall_s / totals.floor.wall_s;
  state.counters["cpu_ms"] = totals.run.cpu_s / n * 1e3;
  state.counters["floor_cpu_ms"] = totals.floor.cpu_s / n * 1e3;
  state.counters["syncs"] = static_cast<double>(totals.run.syncs) / n;
  state.counters["floor_syncs"] = static_cast<double>(totals.floor.syncs) / n;
  state.counters["max_rss_mib"] = totals.run.max_rss_mib;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

}  // namespace velmori::bench
