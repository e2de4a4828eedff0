// The built fivecount on an installation made by mkinstall, run for every
// 5-minute slot of a day as the scheduler starts it, with the halfcount it
// starts at every half hour; and a scheduled halfcount at a full hour
// handing on to 集計.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/process/spawn.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;

class IntervalE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
  }

  int Run(const std::string& program, DateTime now, const std::string& argument = "") {
    std::string command = "VELMORI_NOW='" + FormatDateTime(now, "yyyy/mm/dd hh:nn:ss") + "' '" +
                          plant->Path(program).string() + "'";
    if (!argument.empty()) command += " '" + argument + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until no copy of the installation's `program` runs.
  bool WaitUntilEnded(const std::string& program) {
    return test::WaitUntil([&] { return !ProgramRunning(plant->Path(program)); });
  }

  std::string Data(const std::string& table, int64_t tag, DateTime date) {
    auto rows =
        plant->data().OpenRecordset("SELECT DATA FROM " + table + " WHERE TAG_ID = ? AND DATE = ?",
                                    db::RecordsetType::kSnapshot, {tag, date});
    if (rows->RecordCount() == 0) return "<no row>";
    rows->MoveFirst();
    const db::Value v = rows->Field("DATA");
    return v.IsNull() ? "<null>" : v.AsText();
  }

  int64_t Count(const std::string& table, int64_t tag) {
    auto rows =
        plant->data().OpenRecordset("SELECT COUNT(*) AS N FROM " + table + " WHERE TAG_ID = ?",
                                    db::RecordsetType::kSnapshot, {tag});
    rows->MoveFirst();
    return rows->Field("N").AsInteger();
  }

  std::unique_ptr<PlantFixture> plant;
};

TEST_P(IntervalE2eTest, EveryFiveMinuteSlotOfADayAndEveryHalfHour) {
  const int64_t a = plant->AddTag({.name = "A"});
  const int64_t f = plant->AddTag({.name = "F_before", .kind = 9});
  const int64_t p =
      plant->AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0", .max = 100000});
  // A reads the hour of the day, F 1; the counter P rises by 10 a minute
  // across midnight.
  for (int day : {5, 6}) {
    Minutes m;
    for (int i = 0; i < 1440; ++i) {
      m["A"][i] = i / 60;
      m["F_before"][i] = 1;
      m["P"][i] = 10.0 * ((day - 5) * 1440 + i);
    }
    plant->WriteRawDay(MakeDateTime(2024, 1, day), m);
  }
  plant->CloseDatabases();

  // The slots ending 00:05 on the 5th to 00:00 on the 6th, each started
  // 20 s after its end without an argument.
  const DateTime day = MakeDateTime(2024, 1, 5);
  for (int slot = 1; slot <= 288; ++slot) {
    const DateTime end = AddMinutes(day, 5 * slot);
    ASSERT_EQ(Run("fivecount", AddSeconds(end, 20)), 0) << FormatDateTime(end, "hh:nn");
    // A halfcount it started must end before the next slot: a second copy
    // would end at once and leave its half hour undone.
    ASSERT_TRUE(WaitUntilEnded("halfcount")) << FormatDateTime(end, "hh:nn");
  }
  plant->ReopenDatabases();

  EXPECT_EQ(Count("D_5DAT", a), 288);
  EXPECT_EQ(Count("D_5DAT", p), 288);
  EXPECT_EQ(Count("D_5DAT", f), 288);
  EXPECT_EQ(Count("D_30DAT", a), 48);
  EXPECT_EQ(Count("D_30DAT", p), 48);
  EXPECT_EQ(Count("D_30DAT", f), 48);
  for (int slot = 1; slot <= 288; ++slot) {
    const DateTime end = AddMinutes(day, 5 * slot);
    SCOPED_TRACE(FormatDateTime(end, "yyyy/mm/dd hh:nn"));
    // Minutes end - 5 to end - 1 all lie in the hour before `end`'s minute.
    EXPECT_EQ(Data("D_5DAT", a, end), std::to_string((5 * slot - 5) / 60));
    EXPECT_EQ(Data("D_5DAT", p, end), "50");
    EXPECT_EQ(Data("D_5DAT", f, AddMinutes(end, -5)), "1");
    if (slot % 6 == 0) {
      EXPECT_EQ(Data("D_30DAT", p, end), "300");
      EXPECT_EQ(Data("D_30DAT", f, AddMinutes(end, -30)), "1");
    }
  }
  EXPECT_EQ(Data("D_30DAT", a, MakeDateTime(2024, 1, 5, 10, 30)), "10");
  EXPECT_EQ(Data("D_30DAT", a, MakeDateTime(2024, 1, 6)), "23");

  // halfcount had an argument each time, so no hour was handed on.
  auto hours = plant->data().OpenRecordset("SELECT * FROM D_DDAT", db::RecordsetType::kSnapshot);
  EXPECT_EQ(hours->RecordCount(), 0);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  for (const char* program : {"fivecount", "halfcount", "集計"}) {
    EXPECT_FALSE(ProgramRunning(plant->Path(program))) << program;
  }
  EXPECT_EQ(plant->Read("LXLOG/20240105.TXT"), "");
  EXPECT_EQ(plant->Read("LXLOG/20240106.TXT"), "");
}

TEST_P(IntervalE2eTest, AScheduledHalfcountAtTheFullHourHandsOnToTheHourlyRun) {
  const int64_t a = plant->AddTag({.name = "A"});
  Minutes m;
  for (int i = 600; i < 660; ++i) m["A"][i] = i < 630 ? 2 : 4;
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();

  ASSERT_EQ(Run("halfcount", MakeDateTime(2024, 1, 5, 11, 0, 40)), 0);
  ASSERT_TRUE(WaitUntilEnded("集計"));
  plant->ReopenDatabases();

  EXPECT_EQ(Data("D_30DAT", a, MakeDateTime(2024, 1, 5, 11)), "4");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "DATA_11"), "3.0");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(plant->Read("LXLOG/20240105.TXT"), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, IntervalE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
