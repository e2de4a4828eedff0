// enginewatch on an installation made by mkinstall whose engine is the
// stand-in: a killed engine is started again by the next check; and the
// built program keeps to one copy.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "enginewatch/engine_watch.h"
#include "enginewatch/forms/watch_form.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/program_folder.h"
#include "platform/process/spawn.h"
#include "tests/desktop_program.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/events.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using std::chrono::milliseconds;
using test::HandleEventsFor;
using test::PlantFixture;
using test::WaitHandlingEvents;

bool EngineWindow() { return FindWindow(kEngineWindowClass, kEngineWindowCaption); }

TEST(EnginewatchE2eTest, AKilledEngineIsStartedAgainByTheNextCheck) {
  TestApplication();
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
  plant.AddTag({.name = "A"});
  plant.CloseDatabases();
  std::filesystem::create_symlink("standin-engine", plant.Path("LXEngine"));
  const std::filesystem::path engine_file = plant.Path("standin-engine");
  // However the test ends, no engine outlives it.
  struct Stopper {
    std::filesystem::path file;
    ~Stopper() {
      for (pid_t pid; (pid = desktop::PidOf(file)) > 0;) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, WNOHANG);
        SleepFor(milliseconds(10));
      }
    }
  } stopper{engine_file};

  const pid_t engine = StartChildProgram("LXEngine");
  ASSERT_GT(engine, 0);
  ASSERT_TRUE(WaitHandlingEvents(EngineWindow));

  constexpr milliseconds kInterval{1000};  // the program checks every 30 s
  std::vector<std::string> starts, logged;
  // A start returns once the engine's window is up: on a busy machine the
  // engine may take longer than the test's short interval to show it, and a
  // check meanwhile would rightly start a second one.
  EngineWatch watch({.engine_window_found = EngineWindow,
                     .start =
                         [&](const std::string& line) {
                           starts.push_back(line);
                           const bool started = StartProgram(line);
                           if (started) test::WaitUntil(EngineWindow);
                           return started;
                         },
                     .log = [&](std::string_view m, std::string_view) { logged.emplace_back(m); }},
                    EngineCommandLine(ProgramFolder().string()));
  ScriptedMessages messages;
  WatchForm form(messages, watch, kInterval);

  // Two checks find the engine.
  HandleEventsFor(2 * kInterval + kInterval / 2);
  EXPECT_TRUE(starts.empty());

  kill(engine, SIGKILL);
  ASSERT_EQ(WaitChildProgram(engine), 128 + SIGKILL);
  EXPECT_FALSE(EngineWindow()) << "a killed engine leaves no window";
  // Back within one check, and the start it took is the only one.
  ASSERT_TRUE(WaitHandlingEvents(EngineWindow));
  EXPECT_EQ(starts, std::vector<std::string>{"\"" + plant.Path("LXEngine").string() + "\""});
  HandleEventsFor(2 * kInterval);
  EXPECT_EQ(starts.size(), 1u) << "the engine runs: no further start";
  EXPECT_TRUE(EngineWindow());
  EXPECT_GT(desktop::PidOf(engine_file), 0);
  EXPECT_TRUE(logged.empty());
}

TEST(EnginewatchE2eTest, TheProgramRunsAsOneCopy) {
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
  plant.CloseDatabases();
  const pid_t first = desktop::Start(plant.Path("enginewatch"), "1");
  ASSERT_TRUE(desktop::WaitForLock(plant.folder(), "enginewatch"));
  EXPECT_EQ(desktop::EndsByItself(desktop::Start(plant.Path("enginewatch"))), 0);
  EXPECT_TRUE(desktop::StillRunning(first));
  desktop::Stop(first);
}

}  // namespace
}  // namespace velmori
