// 再集計 on installations made by mkinstall, on either engine: the slot
// loop starting the built 集計 and halfcount re-aggregates two hours of a
// day into exactly the tables that the scheduled runs made; and the built
// program keeps to one copy.

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/spawn.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "reaggregate/program_launcher.h"
#include "reaggregate/reaggregate_range.h"
#include "reaggregate/slot_loop.h"
#include "tests/desktop_program.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using test::PlantFixture;
using Tables = std::map<std::string, std::vector<std::string>>;

const DateTime kDay = MakeDateTime(2024, 1, 5);

std::string At(DateTime t) { return FormatDateTime(t, "yyyy/mm/dd hh:nn:ss"); }

// A plant of every kind of collected tag, a counter and a calculated tag,
// with the minutes of the whole day.
void MakePlant(PlantFixture& plant) {
  const int64_t a = plant.AddTag({.name = "A_AVE"});
  const int64_t i = plant.AddTag({.name = "I_NOW", .collection = 0, .pattern = "0.00"});
  plant.AddTag({.name = "X_MAX", .collection = 2, .rollup = 2});
  plant.AddTag({.name = "P_CNT", .kind = 1, .collection = 0, .pattern = "0", .max = 100000});
  plant.AddTag({.name = "C_SUM", .kind = 5, .formula = "A+B", .operands = {a, i}});
  std::map<std::string, std::map<int, double>> minutes;
  for (int m = 0; m < 1440; ++m) {
    minutes["A_AVE"][m] = 10 + (m % 37) * 0.5;
    minutes["I_NOW"][m] = 100 + m * 0.25;
    minutes["X_MAX"][m] = (m * 7) % 53;
    minutes["P_CNT"][m] = 3.0 * m;
  }
  plant.WriteRawDay(kDay, minutes);
  plant.CloseDatabases();
}

// As the plant's scheduler runs it: halfcount at every half hour up to
// `last`, which hands every full hour on to 集計.
void RunScheduled(PlantFixture& plant, DateTime first, DateTime last) {
  for (DateTime slot = first; slot <= last; slot = AddMinutes(slot, 30)) {
    ASSERT_EQ(fault::Run(plant.Path("halfcount"), At(AddSeconds(slot, 40))), 0) << At(slot);
    ASSERT_TRUE(fault::WaitUntilEnded(plant.Path("集計"))) << At(slot);
  }
}

// The tables of the reports, on either engine (a server's names are in
// lower case).
Tables Reports(PlantFixture& plant) {
  Tables tables = fault::Contents(plant);
  Tables reports;
  for (const char* t : {"D_DDAT", "D_MDAT", "D_YDAT", "D_30DAT"}) {
    std::string name = std::string("data.") + t;
    if (plant.on_server()) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    reports[t] = tables[name];
  }
  return reports;
}

class ReaggregateE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
};

TEST_P(ReaggregateE2eTest, TwoHoursReaggregatedEqualTheScheduledRuns) {
  Tables scheduled;
  std::string scheduled_log;
  {
    PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", GetParam());
    MakePlant(plant);
    RunScheduled(plant, AddMinutes(kDay, 30), AddHours(kDay, 3));
    scheduled = Reports(plant);
    // The counter's first hour finds no reading in the memory, and says so.
    scheduled_log = plant.Read("LXLOG/20240105.TXT");
    EXPECT_EQ(fault::LogLines(scheduled_log).size(), 1u) << scheduled_log;
    EXPECT_FALSE(fault::HasRunFailure(scheduled_log));
  }
  ASSERT_EQ(scheduled["D_30DAT"].size(), 6u * 5);  // six half hours of five tags

  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", GetParam());
  MakePlant(plant);
  // The first hour as scheduled, so the counter memory holds a reading;
  // then the two hours after it re-aggregated, half hours and hours.
  RunScheduled(plant, AddMinutes(kDay, 30), AddHours(kDay, 1));
  setenv("VELMORI_NOW", "2024/01/05 03:10:00", 1);
  ProgramLauncher launcher;
  std::vector<std::string> progress;
  SlotLoopView view;
  view.show_progress = [&](const std::string& text) { progress.push_back(text); };

  // Nothing runs: the look for 集計 answers after its pause.
  const RangeCheck hours = CheckRange({"2024/01/05", "2", "0"}, {"2024/01/05", "3", "0"}, [] {
    return IsAggregationRunning(
        [] { return FindWindow(kAggregationWindowClass, kAggregationWindowCaption); }, SleepFor);
  });
  ASSERT_EQ(hours.verdict, RangeVerdict::kRun);
  const SlotLoopResult half = RunSlotLoop(ReaggregateMode::kHalfHour, AddMinutes(kDay, 90),
                                          AddHours(kDay, 3), plant.folder(), launcher, view);
  const SlotLoopResult full = RunSlotLoop(ReaggregateMode::kReports, hours.start, hours.end,
                                          plant.folder(), launcher, view);
  unsetenv("VELMORI_NOW");
  EXPECT_EQ(half.end, SlotLoopResult::End::kDone);
  EXPECT_EQ(half.started, 4);
  EXPECT_EQ(full.end, SlotLoopResult::End::kDone);
  EXPECT_EQ(full.started, 2);
  EXPECT_EQ(progress.back(), "2024年01月05日 03時 データ再集計中・・・");

  const Tables again = Reports(plant);
  for (const auto& [table, rows] : scheduled) EXPECT_EQ(again.at(table), rows) << table;
  EXPECT_EQ(fault::LogLinesWithoutTimes(plant.Read("LXLOG/20240105.TXT")),
            fault::LogLinesWithoutTimes(scheduled_log));
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, ReaggregateE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

TEST_P(ReaggregateE2eTest, TheProgramRunsAsOneCopy) {
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", GetParam());
  plant.CloseDatabases();
  const pid_t first = desktop::Start(plant.Path("再集計"));
  ASSERT_TRUE(desktop::WaitForLock(plant.folder(), "再集計"));
  EXPECT_EQ(desktop::EndsByItself(desktop::Start(plant.Path("再集計"))), 0);
  EXPECT_TRUE(desktop::StillRunning(first));
  desktop::Stop(first);
}

}  // namespace
}  // namespace velmori
