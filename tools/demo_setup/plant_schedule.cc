/*
 * Starts an installation's programs one at a time with a chosen clock and replays a stretch of its
 * schedule. RunProgramAt builds the child's environment from this process's environment, adds the
 * extra entries and VELMORI_NOW, spawns the program with posix_spawn and waits for it.
 * ReplaySchedule walks the 5-minute slot ends. For each one it runs fivecount, waits with
 * WaitUntilEnded until halfcount has ended, and on a full hour runs 集計, then reports progress. Any
 * nonzero status ends the replay with a Failure.
 */
#include "tools/demo_setup/plant_schedule.h"
#include "platform/process/spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/base/error.h"
#include "platform/text/format.h"

extern char** environ;

namespace velmori {
namespace {

namespace fs = std::filesystem;

// An entry without '=' is its own name.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with `extra` set over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // An entry of this process is dropped when any extra entry has the same name. The extra
    // entries are then appended in order, so the value from extra is the one the child gets.
    for (const std::string& x : extra) replaced = replaced || NameOf(x) == NameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace

int RunProgramAt(const fs::path& folder, const std::string& program, DateTime now,
                 const std::string& argument, const std::vector<std::string>& environment) {
  const std::string path = (folder / program).string();
  std::vector<std::string> extra = environment;
  extra.push_back("VELMORI_NOW=" + FormatDateTime(now, "yyyy/mm/dd hh:nn:ss"));
  std::vector<std::string> env = EnvironmentWith(extra);
  std::vector<char*> envp;
  // envp points into env's strings, which stay alive until posix_spawn has returned.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The copies give writable char* for argv. An empty argument means the child gets no argv[1].
  std::string arg0 = path, arg1 = argument;
  std::vector<char*> argv = {arg0.data()};
  if (!argument.empty()) argv.push_back(arg1.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so that number is what goes to
  // strerror. It does not search PATH; path is always folder/program.
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (rc != 0) {
    throw Failure(err::kFileNotFound, "demo-setup",
                  "cannot start " + path + ": " + std::strerror(rc));
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other error is a Failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw Failure(err::kPathFileAccess, "demo-setup", "cannot wait for " + path);
  }
  // A child ended by a signal has no exit status to return.
  if (!WIFEXITED(status)) {
    throw Failure(err::kApplicationDefined, "demo-setup", path + " did not end normally");
  }
  return WEXITSTATUS(status);
}

void WaitUntilEnded(const fs::path& program) {
  // Polls every 5 ms until the deadline two minutes ahead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (ProgramRunning(program)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw Failure(err::kApplicationDefined, "demo-setup",
                    program.string() + " is still running after two minutes");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ReplaySchedule(const fs::path& folder, DateTime first_slot_end, DateTime last,
                    int hourly_minute, const std::vector<std::string>& environment,
                    const std::function<void(const ReplayStep&)>& progress) {
  // Slot ends lie on whole multiples of five minutes.
  const int64_t step = 300;
  // Rounds up to a multiple of 300 s. For example, 10:02:00 becomes 10:05:00, and 10:05:00 stays
  // as it is.
  DateTime first{(first_slot_end.seconds + step - 1) / step * step};
  ReplayStep s;
  // Both ends are counted. From 10:05 to 11:00 that is 3300 / 300 + 1 = 12 slots.
  s.slots_total = first > last ? 0 : static_cast<int>((last.seconds - first.seconds) / step) + 1;
  auto run = [&](const std::string& program, DateTime now) {
    const int status = RunProgramAt(folder, program, now, "", environment);
    if (status != 0) {
      throw Failure(err::kApplicationDefined, "demo-setup",
                    program + " at " + FormatDateTime(now, "yyyy/mm/dd hh:nn:ss") +
                        " ended with status " + std::to_string(status));
    }
  };
  for (DateTime end = first; end <= last; end = AddSeconds(end, step)) {
    run("fivecount", AddSeconds(end, 20));
    // The halfcount it started must be done before the next program: a
    // second copy would end at once and leave its half hour undone.
    WaitUntilEnded(folder / "halfcount");
    // On a full hour, 集計 runs hourly_minute minutes later, for example at 11:01 with the 1 that
    // demo-setup passes, and only after that slot's halfcount has ended.
    if (end.seconds % 3600 == 0) {
      run("集計", AddMinutes(end, hourly_minute));
      ++s.hours_done;
    }
    s.slot_end = end;
    ++s.slots_done;
    if (progress) progress(s);
  }
}

}  // namespace velmori
