/*
 * Drives EngineWatch through scripted hooks. The window and start lambdas read the current row of
 * a table, and the log lambda records each line. This lets the tests count starts and check that a
 * streak of failures is logged only once.
 */
#include "enginewatch/engine_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"

namespace velmori {
namespace {

using Check = EngineWatch::Check;

// A run of checks against a scripted world: per check, whether the engine's
// window is there and whether a start would succeed.
TEST(EngineWatchTest, StartsTheEngineOnlyWhenItsWindowHasGone) {
  struct Moment {
    bool window;
    bool start_works;
    Check expected;
  };
  // Counting from 0, starts happen only where the window is missing: rows 1, 3 to 7 and 9, seven
  // in all. The failing streaks begin at rows 3, 7 and 9, giving three log lines, because the
  // window found at row 8 clears the failing state.
  const Moment moments[] = {
      {true, true, Check::kEngineFound},
      {false, true, Check::kEngineStarted},
      {true, true, Check::kEngineFound},
      // The program file is missing: logged at the first failure only.
      {false, false, Check::kStartFailed},
      {false, false, Check::kStartFailed},
      {false, false, Check::kStartFailed},
      {false, true, Check::kEngineStarted},
      // A new streak is logged again.
      {false, false, Check::kStartFailed},
      {true, false, Check::kEngineFound},
      {false, false, Check::kStartFailed},
  };
  // The loop below sets `now` before each RunCheck, and the hooks read the same row through their
  // captured reference.
  size_t now = 0;
  std::vector<std::string> started;
  std::vector<std::string> logged;
  EngineWatch watch({.engine_window_found = [&] { return moments[now].window; },
                     .start =
                         [&](const std::string& line) {
                           started.push_back(line);
                           return moments[now].start_works;
                         },
                     .log =
                         [&](std::string_view message, std::string_view value) {
                           logged.push_back(std::string(message) + " " + std::string(value));
                         }},
                    EngineCommandLine("/opt/my lx"));
  for (now = 0; now < std::size(moments); ++now) {
    EXPECT_EQ(watch.RunCheck(), moments[now].expected) << "check " << now;
  }
  EXPECT_EQ(started.size(), 7u);
  EXPECT_EQ(started.front(), "\"/opt/my lx/LXEngine\"");
  const std::string line = "LXEngine起動エラー発生 \"/opt/my lx/LXEngine\"";
  EXPECT_EQ(logged, (std::vector<std::string>{line, line, line}));
}

TEST(EngineWatchTest, ALookThatFailsIsAFailedCheckAndSaysWhat) {
  std::vector<std::string> logged;
  bool fail = true;
  EngineWatch watch({.engine_window_found = [&]() -> bool {
                       if (fail) {
                         // Thrown from the look itself. RunCheck catches it and appends ": " and
                         // the exception's text to the command line in the logged value.
                         throw Failure(err::kPathFileAccess, "RunFolder", "cannot make run");
                       }
                       return true;
                     },
                     .start = [](const std::string&) { return true; },
                     .log =
                         [&](std::string_view message, std::string_view value) {
                           logged.push_back(std::string(message) + " " + std::string(value));
                         }},
                    "\"/lx/LXEngine\"");
  EXPECT_EQ(watch.RunCheck(), EngineWatch::Check::kStartFailed);
  // Still failing, so this second failure is not logged again.
  EXPECT_EQ(watch.RunCheck(), EngineWatch::Check::kStartFailed);
  fail = false;
  EXPECT_EQ(watch.RunCheck(), EngineWatch::Check::kEngineFound);
  EXPECT_EQ(logged, std::vector<std::string>{"LXEngine起動エラー発生 \"/lx/LXEngine\": RunFolder: "
                                             "cannot make run (75)"});
}

TEST(EngineWatchTest, OpensMinimisedOnlyForTheArgumentOne) {
  EXPECT_TRUE(StartsMinimised("1"));
  // Only the exact text "1" counts: leading or trailing blanks and "11" do not.
  for (const char* argument : {"", "0", "11", " 1", "1 "}) {
    EXPECT_FALSE(StartsMinimised(argument)) << "\"" << argument << "\"";
  }
}

}  // namespace
}  // namespace velmori
