// 集計 and fivecount killed (SIGKILL) at random moments of their passes,
// then started again for the same slot: the databases must open sound,
// and the slot must end exactly as a run that was never killed left it,
// with no counter increase counted twice.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/testing/plant_fixture.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using fault::Contents;
using fault::SoundDatabases;
using test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;
namespace fs = std::filesystem;

class KillTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
  }

  // Runs `program` for the slot once to the end as the reference, then
  // from the same starting point kills it `kills` times at random moments
  // within the time the reference took, and lets a last run finish.
  void KillAndRerun(const std::string& program, const std::string& now, int kills) {
    fault::DatabaseSnapshot snapshot(*plant);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(fault::Run(plant->Path(program), now), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const auto reference = Contents(*plant);

    snapshot.Restore();
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> delay_us(
        0, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    for (int k = 0; k < kills; ++k) {
      const pid_t pid = fault::Start(plant->Path(program), now);
      const int64_t us = delay_us(random);
      std::this_thread::sleep_for(std::chrono::microseconds(us));
      kill(pid, SIGKILL);
      const int status = fault::Wait(pid);
      SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(us) + " us");
      EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;
      EXPECT_EQ(SoundDatabases(*plant), "ok");
      // The configuration is replaced whole, never left half written.
      EXPECT_EQ(ReadConfigValue("Nippou", "Hour"), "1");
      EXPECT_EQ(ReadConfigValue("DB", "Hozon"), "5");
    }

    ASSERT_EQ(fault::Run(plant->Path(program), now), 0);
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    EXPECT_EQ(SoundDatabases(*plant), "ok");
    const auto after = Contents(*plant);
    for (const auto& [table, rows] : reference) {
      const auto it = after.find(table);
      ASSERT_NE(it, after.end()) << table;
      EXPECT_EQ(it->second, rows) << table;
    }
  }

  std::unique_ptr<PlantFixture> plant;
};

TEST_P(KillTest, HourlyRunKilledMidPassEndsLikeAnUnbrokenRun) {
  // 50 tags: with its pause per row the run takes well over a second, so
  // a kill lands in the hour pass, a roll-up or the purge.
  fault::AddTags(*plant, "A", 30);
  const auto counters = fault::AddTags(*plant, "P", 20, /*kind=*/1, /*collection=*/0, "0");
  Minutes m;
  for (int i = 0; i < 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%04d", i);
    for (int minute = 540; minute < 720; ++minute) m[name][minute] = i + minute / 60;
  }
  for (int j = 0; j < 20; ++j) {
    char name[8];
    std::snprintf(name, sizeof name, "P%04d", j);
    for (int minute = 540; minute < 720; ++minute) m[name][minute] = 10.0 * minute + 1000 * j;
  }
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();

  // The hour before is stored whole; its cells and the counter memory it
  // left are what a killed run must not spoil.
  ASSERT_EQ(fault::Run(plant->Path("集計"), "2024/01/05 10:05:00"), 0);
  KillAndRerun("集計", "2024/01/05 11:05:00", 5);

  plant->ReopenDatabases();
  for (int64_t p : counters) {
    EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/5", "DATA_11"), "600") << p;
    EXPECT_EQ(plant->Cell("D_DDAT", p, "2024/1/5", "DATA_10"), "0") << p;  // memory was empty
  }
  EXPECT_FALSE(fault::HasRunFailure(plant->TodaysLogText()));
}

TEST_P(KillTest, FiveMinuteRunKilledMidPassEndsLikeAnUnbrokenRun) {
  // fivecount has no pause: many tags make its pass long enough to hit.
  fault::AddTags(*plant, "T", 1200);
  Minutes m;
  for (int i = 0; i < 1200; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", i);
    for (int minute = 595; minute < 615; ++minute) m[name][minute] = i % 50 + minute % 5;
  }
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();

  ASSERT_EQ(fault::Run(plant->Path("fivecount"), "2024/01/05 10:05:20"), 0);
  KillAndRerun("fivecount", "2024/01/05 10:10:20", 6);

  fault::DataTables data(*plant);
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_5DAT"), "2400");
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_5DAT WHERE DATA IS NULL"), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, KillTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
