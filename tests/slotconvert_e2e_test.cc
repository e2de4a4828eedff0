// slotconvert on an installation made by mkinstall whose data database has
// the older layout: once converted, the built fivecount and halfcount write
// into it. And the built program starts on its own.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/databases/db_paths.h"
#include "core/testing/plant_fixture.h"
#include "platform/text/datetime.h"
#include "slotconvert/convert_database.h"
#include "slotconvert/testing/older_layout.h"
#include "tests/desktop_program.h"
#include "tests/fault_harness.h"
#include "testsupport/scoped_env.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::PlantFixture;

TEST(SlotconvertE2eTest, TheIntervalProgramsWriteIntoAConvertedDatabase) {
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
  const int64_t a = plant.AddTag({.name = "A"});
  std::map<std::string, std::map<int, double>> minutes;
  for (int m = 600; m < 631; ++m) minutes["A"][m] = m < 615 ? 2 : 4;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
  test::MakeOlderLayout(plant.data());
  plant.CloseDatabases();

  ConvertDataDatabase(DataDbPlace().name());
  // The 5-minute run of 10:30 starts the 30-minute run of 10:30 by itself.
  ASSERT_EQ(fault::Run(plant.Path("fivecount"), "2024/01/05 10:40:00", "2024/01/05 10:30:00"), 0);
  ASSERT_TRUE(fault::WaitUntilEnded(plant.Path("halfcount")));

  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  const std::string tag = std::to_string(a);
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE, DATA FROM D_5DAT"),
            std::vector<std::string>{"TAG_ID=" + tag + "|DATE=2024-01-05 10:30:00|DATA=4.0"});
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE, DATA FROM D_30DAT"),
            std::vector<std::string>{"TAG_ID=" + tag + "|DATE=2024-01-05 10:30:00|DATA=3.0"});
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'D_30DATWORK'"), "0");
  EXPECT_EQ(plant.Read("LXLOG/20240105.TXT"), "");
}

TEST(SlotconvertE2eTest, TheProgramRunsBesideASecondCopy) {
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
  plant.CloseDatabases();
  // No single-copy rule: a second window opens beside the first. Each copy
  // writes where its window stands once it is shown, past any check a
  // single copy would make, however long a busy machine takes to get there.
  const auto start = [&](const std::string& map) {
    const test::ScopedEnv where("VELMORI_CONTROL_MAP", plant.Path(map).string());
    return desktop::Start(plant.Path("slotconvert"));
  };
  const auto shown = [&](const std::string& map) {
    return test::WaitUntil([&] { return plant.Read(map).find("ｺﾝﾊﾞｰﾄ\t") != std::string::npos; });
  };
  const pid_t first = start("first.map");
  const pid_t second = start("second.map");
  EXPECT_TRUE(shown("first.map"));
  EXPECT_TRUE(shown("second.map"));
  EXPECT_TRUE(desktop::StillRunning(first));
  EXPECT_TRUE(desktop::StillRunning(second));
  desktop::Stop(first);
  desktop::Stop(second);
}

}  // namespace
}  // namespace velmori
