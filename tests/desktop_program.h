#ifndef VELMORI_TESTS_DESKTOP_PROGRAM_H_
#define VELMORI_TESTS_DESKTOP_PROGRAM_H_

// The desktop programs of a test installation run as processes on Qt's
// offscreen platform, so that they start, and keep to one copy, without a
// display.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/fault_harness.h"
#include "testsupport/wait.h"

namespace velmori::desktop {

namespace fs = std::filesystem;

inline pid_t Start(const fs::path& program, const std::string& argument = "") {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return fault::Start(program, "2024/01/05 09:00:00", argument);
}

// Whether some process holds the single-instance lock of `name` in the
// installation; it is asked without taking the lock for good.
inline bool LockHeld(const fs::path& folder, const std::string& name) {
  const int fd = open((folder / "run" / (name + ".lock")).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);  // releases the lock if we took it
  return held;
}

// Waits until the lock is held.
inline bool WaitForLock(const fs::path& folder, const std::string& name) {
  return test::WaitUntil([&] { return LockHeld(folder, name); });
}

// The exit status of `pid` once it ends by itself; one still running at
// the wait limit waits for an engineer (a menu shown) and is killed, and
// nothing is returned. The limit is the generous one: a Qt program's start
// on a busy machine under a sanitizer takes seconds, and only a program that
// never ends may fail here.
inline std::optional<int> EndsByItself(pid_t pid) {
  int status = 0;
  if (!test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline bool StillRunning(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// The process that runs the program file `program`, or -1. For a program
// that a test's program started in turn, and so is no child of the test.
inline pid_t PidOf(const fs::path& program) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(program, ec);
  if (ec) return -1;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_ec;
    if (fs::read_symlink(entry.path() / "exe", link_ec) == wanted) return std::stoi(name);
  }
  return -1;
}

inline void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  fault::Wait(pid);
}

}  // namespace velmori::desktop

#endif  // VELMORI_TESTS_DESKTOP_PROGRAM_H_
