// The built 設定 on a temporary installation made by mkinstall: when it
// ends at once and shows nothing, and that with its argument it runs as
// the one copy.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "platform/program_folder.h"
#include "platform/single_instance.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

enum class Screen {
  kNone,       // no display at all: a program that opened a window would fail
  kOffscreen,  // Qt draws into memory
};

// Starts the program with `args`, its output to /dev/null.
pid_t Start(const fs::path& program, const std::vector<std::string>& args, Screen screen) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
        entry.starts_with("QT_QPA_PLATFORM=")) {
      continue;
    }
    env_text.push_back(entry);
  }
  env_text.push_back(screen == Screen::kOffscreen ? "QT_QPA_PLATFORM=offscreen"
                                                  : "QT_QPA_PLATFORM=xcb");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string path = program.string();
  std::vector<std::string> arg_text = args;
  std::vector<char*> argv = {path.data()};
  for (std::string& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid != 0) return pid;
  freopen("/dev/null", "w", stdout);
  freopen("/dev/null", "w", stderr);
  execve(path.c_str(), argv.data(), env.data());
  _exit(127);
}

// The exit status, or -1 when it did not end within a minute (it is then
// killed).
int WaitForEnd(pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Whether some process holds 設定's single-instance lock, asked from a
// process of its own so this one takes no lock.
bool SetteiRuns(const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    SetProgramFolderForTest(folder);
    _exit(AnotherInstanceRunning("設定") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SetteiTest : public ::testing::Test {
 protected:
  SetteiTest() : plant_(VELMORI_BIN_DIR "/mkinstall") {}
  fs::path Program() const { return plant_.Path("設定"); }
  test::PlantFixture plant_;
};

TEST_F(SetteiTest, InstalledBesideTheBatchPrograms) {
  EXPECT_TRUE(fs::exists(Program()));
  EXPECT_TRUE(fs::exists(plant_.Path("集計")));
}

TEST_F(SetteiTest, WithoutItsArgumentItEndsShowingNothing) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"s"}, {"X"}, {"S", "S"}, {"SS"}, {"-style", "S"}};
  for (const auto& args : command_lines) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    // Without a display: opening a window would end the program with a
    // failure, not with 0.
    EXPECT_EQ(WaitForEnd(Start(Program(), args, Screen::kNone)), 0);
  }
  EXPECT_FALSE(SetteiRuns(plant_.folder()));
}

TEST_F(SetteiTest, WithItsArgumentItRunsAsTheOneCopy) {
  const pid_t first = Start(Program(), {"S"}, Screen::kOffscreen);
  bool running = false;
  for (int i = 0; i < 600 && !running; ++i) {
    running = SetteiRuns(plant_.folder());
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(running);
  // A second copy with the argument ends at once, showing nothing.
  EXPECT_EQ(WaitForEnd(Start(Program(), {"S"}, Screen::kNone)), 0);
  // The first still shows its menu.
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);
  kill(first, SIGTERM);
  EXPECT_NE(WaitForEnd(first), -1);
}

}  // namespace
}  // namespace velmori
