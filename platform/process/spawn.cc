#include "platform/process/spawn.h"

#include <dirent.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/process/program_folder.h"

extern char** environ;

namespace velmori {

namespace {

struct ParsedCommand {
  std::string program;   // the file name, ".exe" dropped
  std::string argument;  // empty: no argument
};

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

ParsedCommand ParseCommandLine(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  size_t rest;
  std::string token;
  if (line[start] == '"') {
    const size_t close = line.find('"', start + 1);
    token =
        line.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    rest = close == std::string::npos ? line.size() : close + 1;
  } else {
    rest = std::min(line.find(' ', start), line.size());
    token = line.substr(start, rest - start);
  }
  if (rest < line.size() && line[rest] == ' ') ++rest;

  ParsedCommand parsed;
  const size_t slash = token.find_last_of("\\/");
  parsed.program = slash == std::string::npos ? token : token.substr(slash + 1);
  if (parsed.program.size() >= 4 &&
      FoldCase(std::string_view(parsed.program).substr(parsed.program.size() - 4)) == ".exe") {
    parsed.program.resize(parsed.program.size() - 4);
  }
  parsed.argument = line.substr(rest);
  return parsed;
}

// The file in the program folder whose name matches without regard to ASCII
// case; an exact match wins when the folder holds more than one.
std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::optional<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder(), ec)) {
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    const std::string file = entry.path().filename().string();
    if (file == name) return entry.path();
    if (NamesProgram(file, name) && (!found || entry.path() < *found)) found = entry.path();
  }
  return found;
}

// How every program of the installation is started: in a session of its
// own, with default signal handling, nothing blocked but the stops it is
// to catch, and with no descriptor of ours beyond the standard three.
class SpawnSetup {
 public:
  SpawnSetup(const std::string& path, const std::string& argument, StopsAtStart stops)
      : path_(path), arg_(argument) {
    argv_.push_back(path_.data());
    if (!arg_.empty()) argv_.push_back(arg_.data());
    argv_.push_back(nullptr);
    posix_spawnattr_init(&attr_);
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t blocked;
    sigemptyset(&blocked);
    if (stops == StopsAtStart::kHeldUntilCaught) {
      for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, s);
    }
    posix_spawnattr_setsigmask(&attr_, &blocked);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawn_file_actions_init(&actions_);
    // Close-on-exec is the rule for our own descriptors; this also catches
    // any a library opened without it, so no lock outlives its owner.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The program's process id, or -1 when it cannot be started.
  pid_t Spawn() {
    pid_t program;
    if (posix_spawn(&program, path_.c_str(), &actions_, &attr_, argv_.data(), environ) != 0) {
      return -1;
    }
    return program;
  }

 private:
  std::string path_;
  std::string arg_;
  std::vector<char*> argv_;
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// Starts `path` as a grandchild: the short-lived child we wait for spawns
// it and ends, so the program belongs to init and never becomes our zombie.
bool SpawnDetached(const std::string& path, const std::string& argument, StopsAtStart stops) {
  // Everything is prepared before fork: the child only spawns and exits.
  SpawnSetup setup(path, argument, stops);
  const pid_t child = fork();
  if (child == 0) _exit(setup.Spawn() >= 0 ? 0 : 1);
  if (child < 0) return false;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool NamesProgram(std::string_view file, std::string_view name) {
  return FoldCase(file) == FoldCase(name);
}

bool StartProgram(const std::string& command_line, StopsAtStart stops) {
  const ParsedCommand parsed = ParseCommandLine(command_line);
  const std::optional<std::filesystem::path> path = FindProgram(parsed.program);
  if (!path) return false;
  return SpawnDetached(path->string(), parsed.argument, stops);
}

pid_t StartChildProgram(const std::string& command_line, StopsAtStart stops) {
  const ParsedCommand parsed = ParseCommandLine(command_line);
  const std::optional<std::filesystem::path> path = FindProgram(parsed.program);
  if (!path) return -1;
  return SpawnSetup(path->string(), parsed.argument, stops).Spawn();
}

int WaitChildProgram(pid_t child) {
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunProgramWaited(const std::vector<std::string>& argv) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int e = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (e != 0) {
    errno = e;
    return -1;
  }
  return WaitChildProgram(pid);
}

int WaitChildProgramFor(pid_t child, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::max(limit, std::chrono::milliseconds(0));
  // The descriptor wakes us the moment the child ends; without it (an old
  // kernel) we look every 10 ms.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(child, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == child) {
      if (pidfd >= 0) close(pidfd);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (waited < 0 || left <= 0) {
      if (pidfd >= 0) close(pidfd);
      return waited < 0 ? -1 : kChildRunning;
    }
    if (pidfd >= 0) {
      pollfd ready{pidfd, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    } else {
      SleepFor(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
  }
}

int StopChildProgram(pid_t child, std::chrono::milliseconds grace) {
  kill(child, SIGTERM);
  kill(child, SIGCONT);
  const int status = WaitChildProgramFor(child, grace);
  if (status != kChildRunning) return status;
  // The child leads its own session and process group (StartChildProgram).
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  return WaitChildProgram(child);
}

void SleepFor(std::chrono::milliseconds pause) {
  const long long ms = pause.count();
  if (ms <= 0) return;
  timespec left{static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::string CommandLineArgument(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text += argv[i];
  }
  return text;
}

bool ProgramRunning(const std::filesystem::path& program) {
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::canonical(program, ec);
  if (ec) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char target[4096];
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;  // gone, a zombie, or not ours to look at
    target[n] = '\0';
    if (wanted == target) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace velmori
