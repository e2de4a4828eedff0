// 集計, snapcount, fivecount and halfcount started at the same moment on
// one installation, day after day: they share the configuration file and
// both databases and take no lock of their own, so none may fail on a
// locked database, and no row may be lost or stored twice.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;

constexpr int kDays = 8;
constexpr int kAverages = 30;
constexpr int kCounters = 10;

std::string InList(const std::vector<int64_t>& ids) {
  std::string list;
  for (int64_t id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return "(" + list + ")";
}

class ConcurrencyTest : public ::testing::TestWithParam<test::DbEngine> {};

TEST_P(ConcurrencyTest, FourProgramsStartedTogetherKeepEveryRow) {
  if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", GetParam());
  const std::vector<int64_t> averages = fault::AddTags(plant, "A", kAverages);
  const std::vector<int64_t> counters = fault::AddTags(plant, "P", kCounters, 1, 0, "0");
  // Averages read 2 all the time; the counters rise by 10 a minute without
  // a break at midnight.
  for (int day = 1; day <= kDays; ++day) {
    Minutes m;
    for (int minute = 590; minute < 730; ++minute) {
      for (int i = 0; i < kAverages; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "A%04d", i);
        m[name][minute] = 2;
      }
      for (int j = 0; j < kCounters; ++j) {
        char name[8];
        std::snprintf(name, sizeof name, "P%04d", j);
        m[name][minute] = 10.0 * ((day - 1) * 1440 + minute);
      }
    }
    plant.WriteRawDay(MakeDateTime(2024, 1, day), m);
  }
  plant.CloseDatabases();

  const char* const programs[] = {"集計", "snapcount", "fivecount", "halfcount"};
  for (int day = 1; day <= kDays; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "2024/01/%02d", day);
    const std::string d = date;
    // Each run's slot of the day: the hour ended at 11:00, the hour in
    // progress, the 5 minutes ended at 11:05, the half hour ended at 11:00
    // (with an argument, so no run starts another).
    const pid_t pids[] = {
        fault::Start(plant.Path("集計"), d + " 11:05:00"),
        fault::Start(plant.Path("snapcount"), d + " 11:05:30"),
        fault::Start(plant.Path("fivecount"), d + " 11:05:20"),
        fault::Start(plant.Path("halfcount"), d + " 11:10:00", d + " 11:00:00"),
    };
    for (int k = 0; k < 4; ++k) EXPECT_EQ(fault::Wait(pids[k]), 0) << programs[k] << " " << d;
  }
  for (const char* program : programs) EXPECT_TRUE(fault::WaitUntilEnded(plant.Path(program)));

  for (int day = 1; day <= kDays; ++day) {
    char log[32];
    std::snprintf(log, sizeof log, "LXLOG/202401%02d.TXT", day);
    const std::string text = Cp932ToUtf8(plant.Read(log));
    EXPECT_FALSE(fault::HasRunFailure(text)) << log << "\n" << text;
  }
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(fault::SoundDatabases(plant), "ok");

  fault::DataTables data(plant);
  const std::string tags = std::to_string(kAverages + kCounters);
  const std::string rows = std::to_string((kAverages + kCounters) * kDays);
  const std::string avg = InList(averages), pulse = InList(counters);
  // One row per tag and key, every one there.
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_DDAT"), rows);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM (SELECT DISTINCT TAG_ID, DATE FROM D_DDAT) AS k"),
            rows);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_5DAT"), rows);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_30DAT"), rows);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_MDAT WHERE DATE = '2024/1'"), tags);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_YDAT WHERE DATE = '2024'"), tags);
  // Every tag has its cells: the finished hour (集計) and the hour in
  // progress (snapcount) side by side in one row, the slots, the days.
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE, DATA_11, DATA_12 FROM D_DDAT WHERE TAG_ID IN " + avg +
                      " AND (DATA_11 IS DISTINCT FROM '2.0' OR DATA_12 IS DISTINCT FROM '2.0')"),
            std::vector<std::string>{});
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE FROM D_DDAT WHERE DATA_12 IS NULL"),
            std::vector<std::string>{});
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE FROM D_5DAT WHERE DATA IS NULL"),
            std::vector<std::string>{});
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE FROM D_30DAT WHERE DATA IS NULL"),
            std::vector<std::string>{});
  std::string days_set;
  for (int day = 1; day <= kDays; ++day) {
    days_set += (day > 1 ? " OR " : "") + std::string("DATA_") + std::to_string(day) + " IS NULL";
  }
  EXPECT_EQ(data.Rows("SELECT TAG_ID FROM D_MDAT WHERE " + days_set), std::vector<std::string>{});
  // Each counter increase counted once: 0 on the first day (the memory was
  // empty), then the hour's own 60 minutes of 10 a minute: the memory is a
  // day old, so the hour is measured from the reading at its own start.
  EXPECT_EQ(
      data.Rows(
          "SELECT TAG_ID, DATE, DATA_11 FROM D_DDAT WHERE TAG_ID IN " + pulse +
          " AND DATA_11 IS DISTINCT FROM (CASE DATE WHEN '2024/1/1' THEN '0' ELSE '600' END)"),
      std::vector<std::string>{});
  // One counter memory per counter, left at the last day's reading.
  fault::DataTables master(plant, /*master=*/true);
  EXPECT_EQ(master.Scalar("SELECT COUNT(*) FROM パルステーブル"), std::to_string(kCounters));
  EXPECT_EQ(
      master.Rows("SELECT TAG_ID, data FROM パルステーブル WHERE TAG_ID NOT IN " + pulse +
                  " OR CAST(data AS REAL) <> " + std::to_string(10 * ((kDays - 1) * 1440 + 660))),
      std::vector<std::string>{});
  // Each row's summary covers both programs' cells.
  EXPECT_EQ(data.Rows("SELECT TAG_ID, DATE, TOTAL, AVE FROM D_DDAT WHERE TAG_ID IN " + avg +
                      " AND (TOTAL IS DISTINCT FROM '4.0' OR AVE IS DISTINCT FROM '2.0')"),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrencyTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
