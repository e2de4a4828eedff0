#include "tools/standin_engine/live_engine.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/spawn.h"
#include "testsupport/wait.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using test::WaitUntil;

// -1 when the file or the record is not there (yet).
double RecordValue(const fs::path& file, int record, int index) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return -1;
  const std::optional<RawRecord> r = ReadRawRecord(file, record);
  return r ? r->view().Value(index) : -1;
}

class MinuteCollectorTest : public ::testing::Test {
 protected:
  MinuteCollectorTest() {
    plant.AddTag({.name = "B_KWH", .kind = 1, .collection = 0, .max = 5000, .pulse_max = 99999});
    plant.AddTag({.name = "A_FLOW", .min = 0, .max = 100});
    plant.AddTag({.name = "C_CALC", .kind = 5});
    tags = LoadCollectedTags(plant.master());
  }

  fs::path File(int day) const {
    return RawDataFilePath(plant.folder(), MakeDateTime(2024, 1, day));
  }

  PlantFixture plant;
  std::vector<SignalTag> tags;
};

TEST_F(MinuteCollectorTest, EachMinuteIsWrittenOnceWhileCollecting) {
  MinuteCollector collector(plant.folder(), /*collecting=*/false);
  const DateTime t = MakeDateTime(2024, 1, 5, 10, 0, 5);
  EXPECT_FALSE(collector.Step(t));
  EXPECT_FALSE(fs::exists(File(5)));

  collector.SetCollecting(true, t);  // starts with the minute at hand
  ASSERT_TRUE(fs::exists(File(5)));
  EXPECT_EQ(RawRecordCount(File(5)), 2u);
  EXPECT_EQ(RecordValue(File(5), 1, 600), SignalValue(tags[0], t));
  EXPECT_EQ(RecordValue(File(5), 2, 600), SignalValue(tags[1], t));
  EXPECT_EQ(RecordValue(File(5), 1, 599), kMissingValue);
  EXPECT_FALSE(collector.Step(AddSeconds(t, 50)));  // the same minute

  EXPECT_TRUE(collector.Step(AddMinutes(t, 1)));
  EXPECT_EQ(RecordValue(File(5), 2, 601), SignalValue(tags[1], AddMinutes(t, 1)));

  collector.SetCollecting(false, t);
  EXPECT_FALSE(collector.Step(AddMinutes(t, 2)));
  EXPECT_EQ(RecordValue(File(5), 2, 602), kMissingValue);
}

TEST_F(MinuteCollectorTest, MidnightMakesTheNewDaysFileAndNewTagsAreCollected) {
  MinuteCollector collector(plant.folder(), /*collecting=*/true);
  EXPECT_TRUE(collector.Step(MakeDateTime(2024, 1, 5, 23, 59)));
  EXPECT_FALSE(fs::exists(File(6)));
  EXPECT_TRUE(collector.Step(MakeDateTime(2024, 1, 6, 0, 0, 1)));
  ASSERT_TRUE(fs::exists(File(6)));
  EXPECT_EQ(RecordValue(File(6), 1, 0), SignalValue(tags[0], MakeDateTime(2024, 1, 6)));
  EXPECT_EQ(RecordValue(File(6), 1, 1), kMissingValue);
  EXPECT_EQ(RecordValue(File(5), 1, 1439), SignalValue(tags[0], MakeDateTime(2024, 1, 5, 23, 59)));

  // A tag added in the night gets its record from the next minute on, and
  // the others keep what they had.
  plant.AddTag({.name = "AA_TEMP", .min = -20, .max = 40});
  const DateTime next = MakeDateTime(2024, 1, 6, 0, 1);
  EXPECT_TRUE(collector.Step(next));
  EXPECT_EQ(RawRecordCount(File(6)), 3u);
  const std::vector<SignalTag> now_tags = LoadCollectedTags(plant.master());
  EXPECT_EQ(RecordValue(File(6), 1, 0), kMissingValue);  // AA_TEMP was not there yet
  EXPECT_EQ(RecordValue(File(6), 1, 1), SignalValue(now_tags[0], next));
  EXPECT_EQ(RecordValue(File(6), 2, 0), SignalValue(tags[0], MakeDateTime(2024, 1, 6)));
}

// Whether a process runs the program file `program`, and its id.
pid_t RunningProgram(const fs::path& program) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(program, ec);
  DIR* proc = opendir("/proc");
  if (ec || proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / entry->d_name / "exe", ec);
    if (!ec && exe == wanted) {
      found = static_cast<pid_t>(std::atoi(entry->d_name));
      break;
    }
  }
  closedir(proc);
  return found;
}

// The built program as the engine of an installation: found by the name
// the other programs start it by, found by its window, talked to over its
// conversation.
TEST(StandinEngineProgramTest, RunsAsTheInstallationsEngine) {
  PlantFixture plant;
  plant.AddTag({.name = "A_FLOW", .min = 0, .max = 100});
  const std::vector<SignalTag> tags = LoadCollectedTags(plant.master());
  plant.CloseDatabases();
  fs::copy_file(VELMORI_BIN_DIR "/standin-engine", plant.Path("standin-engine"));
  fs::create_symlink("standin-engine", plant.Path("LXEngine"));

  // Started stopped, a moment before midnight by its clock.
  setenv("VELMORI_NOW", "2024/01/05 23:59:57", 1);
  const bool started = StartProgram(plant.folder().string() + "\\LxEngine.exe 0");
  unsetenv("VELMORI_NOW");
  ASSERT_TRUE(started);
  const fs::path program = plant.Path("standin-engine");
  ASSERT_TRUE(WaitUntil([&] { return RunningProgram(program) > 0; }));
  const pid_t pid = RunningProgram(program);
  // However the test ends, the engine must not outlive it.
  struct Stopper {
    fs::path program;
    pid_t pid;
    ~Stopper() {
      if (RunningProgram(program) == pid) kill(pid, SIGTERM);
    }
  } stopper{program, pid};
  ASSERT_TRUE(WaitUntil([] { return FindWindow("ThunderRT6FormDC", "LxEngine"); }));

  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
  EXPECT_FALSE(DdePoke("LxEngine", "form1", "txtDDE", "yes"));
  EXPECT_FALSE(DdePoke("LxEngine", "form1", "other", "1"));
  EXPECT_TRUE(RequestForeground("ThunderRT6FormDC", "LXEngine"));
  // A second engine of the same installation ends at once.
  EXPECT_EQ(std::system(("'" + plant.Path("LXEngine").string() + "' 1 2>/dev/null").c_str()),
            1 << 8);

  EXPECT_TRUE(DdePoke("LxEngine", "form1", "TXTDDE", "1"));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "1");
  // Midnight passes: the new day's file comes with its first minute.
  const fs::path day6 = RawDataFilePath(plant.folder(), MakeDateTime(2024, 1, 6));
  EXPECT_TRUE(WaitUntil(
      [&] { return RecordValue(day6, 1, 0) != -1 && RecordValue(day6, 1, 0) != kMissingValue; }));
  EXPECT_EQ(RecordValue(day6, 1, 0), SignalValue(tags[0], MakeDateTime(2024, 1, 6)));

  kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return RunningProgram(program) < 0; }));
  EXPECT_FALSE(FindWindow("ThunderRT6FormDC", "LXEngine"));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE", std::chrono::milliseconds(200)),
            std::nullopt);
}

// Installed as LXEnd, the stand-in is the engine's stop program: it ends
// the running engine and waits for it to go.
TEST(StandinEngineProgramTest, AsLXEndItStopsTheEngine) {
  PlantFixture plant;
  plant.CloseDatabases();
  fs::copy_file(VELMORI_BIN_DIR "/standin-engine", plant.Path("standin-engine"));
  fs::create_symlink("standin-engine", plant.Path("LXEngine"));
  fs::create_symlink("standin-engine", plant.Path("LXEnd"));
  const std::string stop = "'" + plant.Path("LXEnd").string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(stop.c_str()), 1 << 8);  // no engine to stop

  ASSERT_TRUE(StartProgram("LxEngine.exe 0"));
  const fs::path program = plant.Path("standin-engine");
  ASSERT_TRUE(WaitUntil([] { return FindWindow("ThunderRT6FormDC", "LxEngine"); }));
  const pid_t pid = RunningProgram(program);
  struct Stopper {
    fs::path program;
    pid_t pid;
    ~Stopper() {
      if (RunningProgram(program) == pid) kill(pid, SIGTERM);
    }
  } stopper{program, pid};

  EXPECT_EQ(std::system(stop.c_str()), 0);
  EXPECT_FALSE(FindWindow("ThunderRT6FormDC", "LxEngine"));
  EXPECT_TRUE(WaitUntil([&] { return RunningProgram(program) < 0; }));
}

}  // namespace
}  // namespace velmori
