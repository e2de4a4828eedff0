// The built snapcount on an installation made by mkinstall: looks at the
// hour in progress during the day and in the hour 23, a second copy that
// ends at once, and the built 集計 replacing the hour once it is over.

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/process/single_instance.h"

namespace velmori {
namespace {

using test::PlantFixture;

class SnapcountE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
  }

  // Runs the installation's `program` with the clock at `now`.
  int Run(const std::string& program, const std::string& now) {
    const std::string command = "VELMORI_NOW='" + now + "' '" + plant->Path(program).string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<PlantFixture> plant;
};

TEST_P(SnapcountE2eTest, TheHourInProgressUntilTheHourlyRunTakesOver) {
  const int64_t a = plant->AddTag({.name = "A", .rollup = 1});
  const int64_t p =
      plant->AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0", .max = 100000});
  const int64_t c = plant->AddTag(
      {.name = "C_calc", .kind = 5, .pattern = "0.0000", .formula = "A*1000000", .operands = {a}});
  // A reads its minute of the hour; the counter P rises by 10 a minute.
  std::map<std::string, std::map<int, double>> m;
  for (int i = 0; i < 1440; ++i) {
    m["A"][i] = i % 60;
    m["P"][i] = 10.0 * i;
  }
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->SetConfig("SYUKEI", "FLG", "0");
  plant->CloseDatabases();

  ASSERT_EQ(Run("snapcount", "2024/01/05 14:35:20"), 0);
  ASSERT_EQ(Run("snapcount", "2024/01/05 23:40:10"), 0);
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "17.5");
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/5", "DATA_15"), "350");
  EXPECT_EQ(plant->Cell("D_DDAT", c, "2024/1/5", "DATA_15"), "17500000.0000");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "DATA_24"), "20.0");
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/5", "DATA_24"), "400");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "AVE"), "18.8");
  EXPECT_EQ(plant->Cell("D_MDAT", a, "2024/1", "DATA_5"), "18.8");
  EXPECT_EQ(plant->Cell("D_YDAT", a, "2024", "DATA_1"), "18.8");
  EXPECT_EQ(plant->CounterMemory(p), std::nullopt);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");

  // While another copy runs, a second one ends at once and leaves the flag,
  // with one line whose Value names no slot: snapcount has none to run again.
  ASSERT_FALSE(AnotherInstanceRunning("snapcount"));
  plant->SetConfig("SYUKEI", "FLG", "1");
  plant->CloseDatabases();
  const size_t logged = plant->Read("LXLOG/20240105.TXT").size();
  ASSERT_EQ(Run("snapcount", "2024/01/05 16:35:00"), 0);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "1");
  const std::string line = Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT").substr(logged));
  // The clock that ran on from 16:35:00 while a busy machine started it.
  EXPECT_TRUE(line.starts_with("2024/1/5  16:3")) << line;
  EXPECT_TRUE(line.ends_with("    二重起動のため集計していません   Value:   Index:999\r\n"))
      << line;
  EXPECT_EQ(line.find("\r\n"), line.size() - 2) << line;
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "DATA_17"), "<null>");
  plant->CloseDatabases();

  // Once the hour is over the hourly run writes its final values.
  plant->SetConfig("SYUKEI", "FLG", "0");
  ASSERT_EQ(Run("集計", "2024/01/05 15:05:00"), 0);
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "29.5");
  EXPECT_EQ(plant->Cell("D_DDAT", c, "2024/1/5", "DATA_15"), "29500000.000");
  EXPECT_EQ(plant->Cell("D_MDAT", a, "2024/1", "DATA_5"), "24.8");
  EXPECT_EQ(plant->Read("LXLOG/20240105.TXT").find("現時点"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, SnapcountE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
