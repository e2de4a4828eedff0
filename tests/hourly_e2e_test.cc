// The built 集計 on an installation made by mkinstall, run hour by hour
// across midnight and across the business day's first hour, as the
// scheduler and the re-aggregation launcher start it.

#include <sys/wait.h>

#include <cstdlib>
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

class HourlyE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
  }

  // Runs the installation's 集計 (or `program`) with the clock at `now`.
  int Run(const std::string& now, const std::string& argument = "",
          const std::string& program = "集計") {
    std::string command = "VELMORI_NOW='" + now + "' '" + plant->Path(program).string() + "'";
    if (!argument.empty()) command += " " + argument;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<PlantFixture> plant;
};

TEST_P(HourlyE2eTest, HoursAcrossMidnightAndTheBusinessDaysFirstHour) {
  plant->SetConfig("Nippou", "Hour", "8");
  plant->SetConfig("Geppou", "Day", "21");
  plant->SetConfig("Nenpou", "Month", "4");
  const int64_t a = plant->AddTag({.name = "A", .rollup = 1});
  // Read what A reads (H an hour later) and carry their last value.
  const int64_t last = plant->AddTag({.name = "L", .rollup = 4});
  const int64_t before = plant->AddTag({.name = "H", .kind = 9, .rollup = 4});
  const int64_t p =
      plant->AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0", .max = 100000});
  // A reads the hour of the day; the counter P rises by 10 a minute.
  for (int day : {20, 21}) {
    std::map<std::string, std::map<int, double>> m;
    for (int i = 0; i < 1440; ++i) {
      m["A"][i] = m["L"][i] = m["H"][i] = i / 60;
      m["P"][i] = 10.0 * ((day - 20) * 1440 + i);
    }
    plant->WriteRawDay(MakeDateTime(2024, 1, day), m);
  }
  plant->CloseDatabases();

  // 22:00 on the 20th to 09:00 on the 21st, started without an argument.
  for (int h = 22; h <= 33; ++h) {
    const int day = 20 + h / 24, hour = h % 24;
    char now[32];
    std::snprintf(now, sizeof now, "2024/01/%02d %02d:05:00", day, hour);
    ASSERT_EQ(Run(now), 0) << now;
  }
  plant->ReopenDatabases();

  // Business day 2024/1/20 holds the hours ending 22:00 (slot 15) to 07:00
  // on the 21st (slot 24); the hour ending 08:00 opens 2024/1/21.
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/20", "DATA_15"), "21.0");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/20", "DATA_17"), "23.0");  // ends 00:00
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/20", "DATA_24"), "6.0");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/20", "AVE"), "8.7");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/21", "DATA_1"), "7.0");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/21", "DATA_2"), "8.0");
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/20", "DATA_15"), "0");  // memory was empty
  for (int slot = 16; slot <= 24; ++slot) {
    EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/20", "DATA_" + std::to_string(slot)), "600") << slot;
  }
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/21", "DATA_2"), "600");
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/20", "TOTAL"), "5400");

  // The 20th is the last day of the business month that began on
  // 2023/12/21; the 21st is the first of the next. Both lie in the
  // business year 2023 (April to March).
  EXPECT_EQ(plant->Cell("D_MDAT", a, "2023/12", "DATA_31"), "8.7");
  EXPECT_EQ(plant->Cell("D_MDAT", a, "2024/1", "DATA_1"), "7.5");
  EXPECT_EQ(plant->Cell("D_YDAT", a, "2023", "DATA_9"), "8.7");
  EXPECT_EQ(plant->Cell("D_YDAT", a, "2023", "DATA_10"), "7.5");
  // L's last value of a day is its latest hour so far; H's is one behind
  // A's, its last hour of the 20th coming with the 21st's first run.
  EXPECT_EQ(plant->Cell("D_DDAT", before, "2024/1/20", "DATA_23"), "6.0");
  EXPECT_EQ(plant->Cell("D_DDAT", before, "2024/1/20", "DATA_24"), "7.0");
  const struct LastValue {
    int64_t tag;
    const char *table, *key, *field, *text;
  } last_values[] = {
      {last, "D_MDAT", "2023/12", "DATA_31", "6.0"},   {last, "D_YDAT", "2023", "DATA_9", "6.0"},
      {last, "D_MDAT", "2024/1", "DATA_1", "8.0"},     {last, "D_YDAT", "2023", "DATA_10", "8.0"},
      {before, "D_MDAT", "2023/12", "DATA_31", "6.0"}, {before, "D_YDAT", "2023", "DATA_9", "6.0"},
      {before, "D_MDAT", "2024/1", "DATA_1", "8.0"},   {before, "D_YDAT", "2023", "DATA_10", "8.0"},
  };
  for (const LastValue& v : last_values) {
    EXPECT_EQ(plant->Cell(v.table, v.tag, v.key, v.field), v.text) << v.tag << " " << v.field;
  }
  EXPECT_EQ(plant->CounterMemory(p), "19800");

  // The re-aggregation of the hour ending at midnight takes the counter's
  // previous reading from the raw data and leaves the memory alone.
  plant->data().Execute("UPDATE D_DDAT SET DATA_17 = NULL WHERE DATE = '2024/1/20'");
  plant->CloseDatabases();
  ASSERT_EQ(Run("2024/01/22 10:00:00", "2024/01/21 00:00:00"), 0);
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/20", "DATA_17"), "600");
  EXPECT_EQ(plant->Cell("D_DDAT", a, "2024/1/20", "DATA_17"), "23.0");
  EXPECT_EQ(plant->CounterMemory(p), "19800");
  // The month and the year still carry the day's last values, as the runs
  // in order left them, not the hour run again.
  for (const LastValue& v : last_values) {
    EXPECT_EQ(plant->Cell(v.table, v.tag, v.key, v.field), v.text) << v.tag << " " << v.field;
  }

  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240120.TXT"));
  // Logged by the clock that ran on from 22:05:00 for as long as the run
  // took to get there; minutes on a busy machine, not seconds.
  EXPECT_NE(log.find("2024/1/20  22:0"), std::string::npos) << log;
  EXPECT_NE(log.find("パルステーブル空  TAG=P   Value:   Index:999\r\n"), std::string::npos);
  EXPECT_EQ(plant->Read("LXLOG/20240121.TXT"), "");
}

// A copy that meets another one running ends at once and touches nothing
// but the log, where one line names the slot it left undone as 再集計 and
// the command line take it.
TEST_P(HourlyE2eTest, ASecondCopyEndsAtOnceAndNamesTheSlotItLeft) {
  const int64_t tag = plant->AddTag({.name = "T"});
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), {{"T", {{600, 1.0}, {660, 2.0}}}});
  plant->CloseDatabases();
  // This process takes the installation's locks, as running copies hold
  // them; it keeps them until the test program ends.
  for (const char* program : {"集計", "fivecount", "halfcount"}) {
    ASSERT_FALSE(AnotherInstanceRunning(program)) << program;
  }
  plant->SetConfig("SYUKEI", "FLG", "1");
  struct Case {
    const char* program;
    const char* argument;
    const char* slot;
  };
  const Case cases[] = {
      {"集計", "", "集計 2024/01/05 11:00:00"},
      {"集計", "2024/01/05 09:59:00", "集計 2024/01/05 09:00:00"},
      {"集計", "not-a-date", "集計 not-a-date"},
      {"fivecount", "", "fivecount 2024/01/05 11:05:00"},
      {"halfcount", "", "halfcount 2024/01/05 11:00:00"},
      {"halfcount", "2024/01/05 10:45:00", "halfcount 2024/01/05 10:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const size_t logged = plant->Read("LXLOG/20240105.TXT").size();
    EXPECT_EQ(Run("2024/01/05 11:05:20", c.argument, c.program), 0);
    const std::string line = Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT").substr(logged));
    // The clock that ran on from 11:05:20 while a busy machine started it.
    EXPECT_TRUE(line.starts_with("2024/1/5  11:0")) << line;
    EXPECT_TRUE(line.ends_with(std::string("    二重起動のため集計していません   Value:") + c.slot +
                               "   Index:999\r\n"))
        << line;
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << line;
  }
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "1");
  plant->ReopenDatabases();
  for (const char* table : {"D_DDAT", "D_5DAT", "D_30DAT"}) {
    EXPECT_EQ(plant->data()
                  .OpenRecordset(std::string("SELECT COUNT(*) AS n FROM ") + table,
                                 db::RecordsetType::kSnapshot)
                  ->Field("n")
                  .AsInteger(),
              0)
        << table << " " << tag;
  }
}

TEST_P(HourlyE2eTest, ABadArgumentIsLogged) {
  plant->CloseDatabases();
  EXPECT_EQ(Run("2024/01/05 11:05:00", "not-a-date"), 1);
  const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT"));
  EXPECT_NE(log.find("ﾒｲﾝDBの集計保存エラー発生"), std::string::npos);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, HourlyE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
