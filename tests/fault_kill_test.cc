// 集計 and fivecount killed (SIGKILL) at random moments of their passes,
// then started again for the same slot: the databases must open sound,
// and the slot must end exactly as a run that was never killed left it,
// with no counter increase counted twice.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"
#include "testsupport/pg_database.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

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

VELMORI_TEST_NEEDS(PowerCutTest, kServer);
// The server's power cut: the cluster's processes all killed at once in
// the middle of the hourly run, then the cluster started again. Nothing the
// run had committed may be lost, no group be seen half written, and the run
// must fail at once, not hang. The cluster is the test's own: the suite's
// shared one is never killed.
class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    folder_ = fs::temp_directory_path() /
              ("velmori-powercut-" + std::to_string(getpid()) + "-" + std::to_string(random_()));
    fs::create_directories(folder_);
    // The server's account (the postgres one for root) goes through it.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // Stopped in TearDown, or by its watcher when a time limit kills the test.
    const std::string uri = Cluster("start", "--until-gone " + std::to_string(getpid()));
    ASSERT_TRUE(uri.starts_with("postgresql://")) << uri;
    for (const char* name : {"VELMORI_TEST_PG", "PGPASSFILE"}) {
      const char* value = std::getenv(name);
      saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    ::setenv("VELMORI_TEST_PG", uri.c_str(), 1);
    ::setenv("PGPASSFILE", (folder_ / "cluster/pgpass").c_str(), 1);
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", test::DbEngine::kPostgres);
  }

  void TearDown() override {
    plant.reset();
    if (!folder_.empty()) {
      Cluster("stop");
      fs::remove_all(folder_);
    }
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  // scripts/pg_cluster.sh `command` on the test's cluster, with `options`:
  // what it printed.
  std::string Cluster(const std::string& command, const std::string& options = "") {
    const std::string line = "'" VELMORI_SOURCE_DIR "/scripts/pg_cluster.sh' " + command + " '" +
                             (folder_ / "cluster").string() + "' " + options;
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      EXPECT_EQ(::pclose(pipe), 0) << line;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // SIGKILL to the server and each of its processes, as the power takes
  // them: the server is stopped first so it starts no process meanwhile.
  void KillServer() {
    std::ifstream lock(folder_ / "cluster/data/postmaster.pid");
    pid_t server = 0;
    lock >> server;
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    std::vector<pid_t> processes = {server};
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string text;
      if (!std::getline(stat, text)) continue;
      const size_t name_end = text.rfind(')');
      if (name_end == std::string::npos) continue;
      char state = 0;
      pid_t parent = 0;
      if (std::sscanf(text.c_str() + name_end + 1, " %c %d", &state, &parent) == 2 &&
          parent == server) {
        processes.push_back(std::stoi(entry.path().filename().string()));
      }
    }
    for (pid_t p : processes) kill(p, SIGKILL);
    EXPECT_TRUE(test::WaitUntil([&] {
      for (pid_t p : processes) {
        if (kill(p, 0) == 0) return false;
      }
      return true;
    }));
  }

  std::unique_ptr<PlantFixture> plant;

 private:
  std::random_device random_;
  fs::path folder_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PowerCutTest, TheServerKilledMidRunKeepsWhatWasCommittedAndFailsTheRun) {
  // 120 tags: groups of 50, 50 and 20, each well over a second with the
  // run's pause per row.
  const std::vector<int64_t> tags = fault::AddTags(*plant, "A", 120);
  Minutes m;
  for (int i = 0; i < 120; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%04d", i);
    for (int minute = 600; minute < 660; ++minute) m[name][minute] = i;
  }
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();
  const test::PgDatabase& server = *plant->server();
  auto stored = [&] {
    return server.Psql("SELECT tag_id, data_11 FROM data.d_ddat ORDER BY tag_id");
  };

  const pid_t pid =
      fault::Start(plant->Path("集計"), "2024/01/05 11:05:00", "", plant->Path("output.txt"));
  // A group committed, the run still at work on the next. The run is held
  // still while the table is looked at, so a look that takes long on a
  // busy machine lets no further group commit, and goes on 200 ms between
  // looks: some 20 rows at its pause of 10 ms a row, under half a group. A
  // commit already on its way may still land: the kill then falls on the
  // next group.
  std::string committed;
  const bool seen_one = test::WaitUntil(
      [&] {
        kill(pid, SIGSTOP);
        committed = stored();
        if (committed.empty()) kill(pid, SIGCONT);
        return !committed.empty();
      },
      test::kWaitLimit, std::chrono::milliseconds(200));
  const auto seen = std::count(committed.begin(), committed.end(), '\n');
  KillServer();
  kill(pid, SIGCONT);
  ASSERT_TRUE(seen_one);
  ASSERT_TRUE(seen == 50 || seen == 100) << committed;

  const int status = fault::WaitAtMost(pid);
  EXPECT_NE(status, fault::kStillRunning) << "集計 hung";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT"));
  EXPECT_TRUE(fault::HasRunFailure(log)) << log;
  // The failure's two lines, as any database failure logs it, and no more.
  EXPECT_EQ(fault::LogLines(log).size(), 2u) << log;
  EXPECT_NE(log.find("The connection to the database server was lost"), std::string::npos) << log;
  EXPECT_EQ(plant->Read("output.txt"), "");

  Cluster("restart");
  // Whole groups only, the first among them as it was seen.
  const std::string after = stored();
  EXPECT_TRUE(after.starts_with(committed)) << after;
  const auto rows = std::count(after.begin(), after.end(), '\n');
  EXPECT_TRUE(rows == 50 || rows == 100) << after;
  EXPECT_EQ(after.find("|\n"), std::string::npos) << after;  // no empty cell

  // The next run does the hour whole.
  EXPECT_EQ(fault::WaitAtMost(fault::Start(plant->Path("集計"), "2024/01/05 11:05:00")), 0);
  plant->ReopenDatabases();
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ(plant->Cell("D_DDAT", tags[i], "2024/1/5", "DATA_11"), std::to_string(i) + ".0");
  }
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

}  // namespace
}  // namespace velmori
