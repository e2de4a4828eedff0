#include "platform/process/spawn.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/single_instance.h"
#include "testsupport/temp_install.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// Writes its arguments, one a line in brackets after their count, then its
// process id, to "out" beside itself; the file appears whole.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/out\"\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo \"$$\"; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

class SpawnTest : public ::testing::Test {
 protected:
  void WriteProgram(const std::string& name, const std::string& script) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << script;
    fs::permissions(path, fs::perms::owner_all);
  }

  // What the started program wrote: its argument lines and its process id.
  // Waits for the file generously; a started program that never writes is
  // the failure.
  struct Record {
    std::string arguments;
    pid_t pid = -1;
  };
  Record WaitForRecord() {
    const fs::path out = folder_ / "out";
    test::WaitUntil([&] { return fs::exists(out); });
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Record record;
    if (lines.empty()) return record;
    record.pid = std::stoi(lines.back());
    lines.pop_back();
    for (const std::string& line : lines) record.arguments += line + "\n";
    fs::remove(out);
    return record;
  }

  test::TempInstall install_{"velmori-spawn"};
  const fs::path folder_ = install_.folder();
};

TEST_F(SpawnTest, StartsTheProgramWithTheRestOfTheLineAsOneArgument) {
  struct Case {
    const char* file;
    const char* command_line;
    const char* arguments;
  } cases[] = {
      {"Prog", R"(C:\x\PROG.EXE 2024/01/05 07:00:00)", "1\n[2024/01/05 07:00:00]\n"},
      {"集計", R"(D:\LX\集計.exe 2024/01/05 07:00:00)", "1\n[2024/01/05 07:00:00]\n"},
      {"halfcount", R"(D:\LX\HalfCount.exe)", "0\n"},
      {"halfcount", R"(D:\LX\halfcount.exe )", "0\n"},
      {"fivecount", R"("C:\Program Files\LX\fivecount.exe" 1)", "1\n[1]\n"},
      {"fivecount", "/opt/lx/fivecount  two  blanks", "1\n[ two  blanks]\n"},
      {"fivecount", R"(fivecount "quoted" text)", "1\n[\"quoted\" text]\n"},
  };
  for (const Case& c : cases) {
    WriteProgram(c.file, kRecorder);
    ASSERT_TRUE(StartProgram(c.command_line)) << c.command_line;
    EXPECT_EQ(WaitForRecord().arguments, c.arguments) << c.command_line;
    fs::remove(folder_ / c.file);
  }
}

TEST_F(SpawnTest, ExactNameWinsOverAnotherCase) {
  WriteProgram("PROG", "#!/bin/sh\nexit 0\n");
  WriteProgram("prog", kRecorder);
  ASSERT_TRUE(StartProgram(R"(C:\x\prog.exe 1)"));
  EXPECT_EQ(WaitForRecord().arguments, "1\n[1]\n");
}

TEST_F(SpawnTest, NothingStartsWithoutSuchAProgram) {
  WriteProgram("Prog", kRecorder);
  fs::create_directory(folder_ / "Folder");
  for (const char* line : {"", "   ", R"(C:\x\Other.exe 1)", R"(C:\x\Folder.exe)", ".exe",
                           R"(C:\x\)", "Prog.exe.exe", "Pro"}) {
    EXPECT_FALSE(StartProgram(line)) << "\"" << line << "\"";
  }
  EXPECT_FALSE(fs::exists(folder_ / "out"));
}

TEST_F(SpawnTest, ProgramRunsDetachedAndOutlivesNoLockOfItsStarter) {
  WriteProgram("Sleeper", std::string(kRecorder) + "exec sleep 60\n");

  // The starter holds a program lock and a window, starts the program and
  // ends; the program must keep neither alive.
  const pid_t starter = fork();
  if (starter == 0) {
    const bool other = AnotherInstanceRunning("starter");
    auto hold = WindowHold::Hold("ThunderRT6FormDC", "starter");
    _exit(!other && StartProgram("Sleeper.exe") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Record record = WaitForRecord();
  ASSERT_GT(record.pid, 0);

  EXPECT_EQ(kill(record.pid, 0), 0) << "the program should still run";
  EXPECT_FALSE(FindWindow("ThunderRT6FormDC", "starter"));
  EXPECT_FALSE(AnotherInstanceRunning("starter"));
  EXPECT_EQ(getsid(record.pid), record.pid) << "a session of its own";
  kill(record.pid, SIGKILL);
}

TEST_F(SpawnTest, StarterKeepsNoChild) {
  WriteProgram("Prog", kRecorder);
  ASSERT_TRUE(StartProgram("Prog"));
  const Record record = WaitForRecord();
  ASSERT_GT(record.pid, 0);
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A child program: the starter learns when it has ended and how; it runs
// by the same command-line rules.
TEST_F(SpawnTest, AChildProgramIsWaitedFor) {
  WriteProgram("Child", std::string(kRecorder) + "sleep 0.2\nexit 7\n");
  const pid_t child = StartChildProgram(R"("/x y/CHILD.exe" 2024/01/05 07:00:00)");
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitChildProgram(child), 7);  // waits out the sleep
  EXPECT_EQ(WaitForRecord().arguments, "1\n[2024/01/05 07:00:00]\n");
  EXPECT_EQ(WaitChildProgram(child), -1) << "already waited for";

  WriteProgram("Killed", "#!/bin/sh\nkill -TERM $$\n");
  EXPECT_EQ(WaitChildProgram(StartChildProgram("Killed")), 128 + SIGTERM);

  EXPECT_EQ(StartChildProgram("Missing.exe 1"), -1);
  WriteProgram("NotRunnable", "");
  fs::permissions(folder_ / "NotRunnable", fs::perms::owner_read);
  EXPECT_EQ(StartChildProgram("NotRunnable"), -1);
}

// A stop that comes before the started program catches it: held for it
// when asked, so the program ends as after any stop (and can log and take
// its flag down); otherwise it ends the program outright.
TEST_F(SpawnTest, AStopBeforeTheProgramCatchesItIsHeldWhenAsked) {
  fs::copy_file(VELMORI_LATE_STOP_CATCHER, folder_ / "LateCatcher");
  const struct {
    StopsAtStart stops;
    int status;
  } cases[] = {{StopsAtStart::kHeldUntilCaught, 3}, {StopsAtStart::kDefault, 128 + SIGTERM}};
  // LateCatcher catches the stops 300 ms after it started: a stop sent
  // sooner after the start was asked for surely comes first. On a busy
  // machine sending it can take longer; that try proves nothing and is
  // made again.
  constexpr auto kCatchesAfter = std::chrono::milliseconds(300);
  for (const auto& c : cases) {
    const auto deadline = std::chrono::steady_clock::now() + test::kWaitLimit;
    bool in_time = false;
    int status = -1;
    while (!in_time && std::chrono::steady_clock::now() < deadline) {
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = StartChildProgram("LateCatcher", c.stops);
      ASSERT_GT(child, 0);
      ASSERT_EQ(kill(child, SIGTERM), 0);
      in_time = std::chrono::steady_clock::now() - start < kCatchesAfter;
      status = WaitChildProgram(child);
    }
    ASSERT_TRUE(in_time) << "no stop was sent within " << kCatchesAfter.count() << " ms";
    EXPECT_EQ(status, c.status);
  }
  // Held, and no stop comes: the program runs on as ever.
  const pid_t quiet = StartChildProgram("LateCatcher", StopsAtStart::kHeldUntilCaught);
  ASSERT_GT(quiet, 0);
  EXPECT_EQ(WaitChildProgram(quiet), 4);
}

// Whether a process has ended: no longer there, or a zombie its new
// parent has yet to collect.
bool Ended(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && text.compare(paren, 3, ") Z") == 0;
}

// A child that does not end: the wait gives up at its limit, and the stop
// ends it however it behaves.
TEST_F(SpawnTest, AChildThatDoesNotEndIsStopped) {
  struct Case {
    const char* what;
    const char* before;  // ahead of the recorder
    const char* after;
    bool stops_itself;
    int status;
  } cases[] = {
      {"sleeps", "", "exec sleep 60\n", false, 128 + SIGTERM},
      {"stopped", "", "kill -STOP $$\nexit 3\n", true, 128 + SIGTERM},
      {"ignores SIGTERM", "trap '' TERM\n", "exec sleep 60\n", false, 128 + SIGKILL},
  };
  const std::string recorder = std::string(kRecorder).substr(std::strlen("#!/bin/sh\n"));
  for (const Case& c : cases) {
    WriteProgram("Hung", std::string("#!/bin/sh\n") + c.before + recorder + c.after);
    const pid_t child = StartChildProgram("Hung");
    ASSERT_GT(child, 0) << c.what;
    ASSERT_EQ(WaitForRecord().pid, child) << c.what;
    if (c.stops_itself) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
      ASSERT_TRUE(WIFSTOPPED(status));
    }
    EXPECT_EQ(WaitChildProgramFor(child, std::chrono::milliseconds(50)), kChildRunning) << c.what;
    EXPECT_EQ(StopChildProgram(child, std::chrono::milliseconds(300)), c.status) << c.what;
    EXPECT_EQ(kill(child, 0), -1) << c.what << ": waited for, no zombie";
  }

  // A child that ends within the wait gives its status as it ends.
  WriteProgram("Quick", "#!/bin/sh\nexit 5\n");
  EXPECT_EQ(WaitChildProgramFor(StartChildProgram("Quick"), std::chrono::seconds(20)), 5);
}

// What a program started in its session, and which ignores SIGTERM as
// well, goes with it when it has to be killed.
TEST_F(SpawnTest, AKilledChildTakesItsSessionWithIt) {
  WriteProgram("Parent",
               "#!/bin/sh\ntrap '' TERM\nsleep 60 &\n"
               "out=\"$(dirname \"$0\")/out\"\n"
               "{ echo 0; echo $!; } > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\nwait\n");
  const pid_t child = StartChildProgram("Parent");
  ASSERT_GT(child, 0);
  const pid_t grandchild = WaitForRecord().pid;
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(StopChildProgram(child, std::chrono::milliseconds(200)), 128 + SIGKILL);
  EXPECT_TRUE(test::WaitUntil([&] { return Ended(grandchild); }));
}

TEST(CommandLineArgumentTest, JoinsTheArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<std::string> argv;
    const char* expected;
  } cases[] = {
      {{"集計"}, ""},
      {{"集計", "2024/01/05 07:00:00"}, "2024/01/05 07:00:00"},
      {{"集計", "2024/01/05", "07:00:00"}, "2024/01/05 07:00:00"},
      {{"enginewatch", "1"}, "1"},
      {{"x", "", "a"}, " a"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    for (std::string& arg : c.argv) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(CommandLineArgument(static_cast<int>(c.argv.size()), argv.data()), c.expected);
  }
}

}  // namespace
}  // namespace velmori
