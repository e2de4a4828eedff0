// 集計, fivecount and snapcount told to stop (SIGTERM, SIGINT, SIGHUP) in
// the middle of a run: each must end as after a failure, with the running
// flag "0", its phase's two lines saying it was stopped and exit status 1,
// at a point where no row is half written; a later run does the slot whole.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;
namespace fs = std::filesystem;

constexpr int kTags = 20;

// Whether the process has a handler of its own for `signal` (its SigCgt
// mask in /proc), so a signal sent now is no longer the default kill.
bool CatchesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

// Waits for `ready`, looking often: the moment it comes about is short.
bool Await(const std::function<bool()>& ready) {
  return test::WaitUntil(ready, test::kWaitLimit, std::chrono::milliseconds(2));
}

struct StopCase {
  const char* program;
  int signal;
  const char* signal_name;
  const char* now;
  const char* phase_line;
  const char* table;
  // A row of the table as a whole run leaves it, as "<column>=<value>|...".
  const char* complete_row;
  // The value of both lines: what re-runs the slot (none for snapcount).
  const char* slot;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.program << " " << c.signal_name; }

const StopCase kCases[] = {
    {"集計", SIGTERM, "SIGTERM", "2024/01/05 11:05:00", "ﾒｲﾝDBの集計保存エラー発生",
     "SELECT DATA_11, TOTAL FROM D_DDAT", "DATA_11=5.0|TOTAL=5.0", "集計 2024/01/05 11:00:00"},
    // At 10:30 a whole run would start halfcount.
    {"fivecount", SIGINT, "SIGINT", "2024/01/05 10:30:20", "5ﾒｲﾝDBの集計保存エラー発生",
     "SELECT DATA FROM D_5DAT", "DATA=5.0", "fivecount 2024/01/05 10:30:00"},
    {"snapcount", SIGHUP, "SIGHUP", "2024/01/05 10:59:00", "現時点集計保存エラー発生",
     "SELECT DATA_11, TOTAL FROM D_DDAT", "DATA_11=5.0|TOTAL=5.0", ""},
};

class StopSignalTest : public ::testing::TestWithParam<StopCase> {
 protected:
  StopSignalTest() : plant(VELMORI_BIN_DIR "/mkinstall") {}

  PlantFixture plant;
};

TEST_P(StopSignalTest, EndsTheRunAsAFailureWithTheFlagDown) {
  const StopCase& c = GetParam();
  fault::AddTags(plant, "T", kTags);
  Minutes m;
  for (int i = 0; i < kTags; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", i);
    for (int minute = 540; minute < 720; ++minute) m[name][minute] = 5;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.CloseDatabases();
  const fs::path data = plant.Path("LX_DataBase/LXData.mdb");
  const fs::path output = plant.Path("output.txt");

  // Holding the data database's write lock keeps the run at its first row
  // for as long as it takes to tell it to stop: no timing decides where the
  // signal lands.
  fault::RawDb lock(data);
  ASSERT_EQ(lock.Rows("BEGIN IMMEDIATE"), std::vector<std::string>{});
  const pid_t pid = fault::Start(plant.Path(c.program), c.now, "", output);
  ASSERT_TRUE(Await([&] { return CatchesSignal(pid, c.signal); }));
  ASSERT_TRUE(Await([] { return ReadConfigValue("SYUKEI", "FLG") == "1"; }));
  kill(pid, c.signal);
  ASSERT_EQ(lock.Rows("COMMIT"), std::vector<std::string>{});

  EXPECT_EQ(fault::Wait(pid), 1) << plant.Read("output.txt");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  const std::string log = Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT"));
  const std::vector<std::string> lines = fault::LogLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  const std::string value = std::string("   Value:") + c.slot + "   Index:999";
  EXPECT_NE(lines[0].find(std::string(c.phase_line) + value), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(std::string("ｴﾗｰ番号  18") + c.program + " でｴﾗｰが発生しました。\r" +
                          c.signal_name + " を受けて実行を中止しました。" + value),
            std::string::npos)
      << lines[1];

  // Stopped between rows: at most the row it was writing, and that one
  // whole.
  EXPECT_EQ(fault::IntegrityCheck(data), "ok");
  fault::RawDb db(data);
  const std::vector<std::string> rows = db.Rows(c.table);
  EXPECT_LE(rows.size(), 1u);
  for (const std::string& row : rows) EXPECT_EQ(row, c.complete_row);
  // A stopped run starts no other program.
  EXPECT_TRUE(fault::WaitUntilEnded(plant.Path("halfcount")));
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM D_30DAT"), "0");

  // The next run does the slot whole.
  EXPECT_EQ(fault::Run(plant.Path(c.program), c.now), 0);
  EXPECT_EQ(db.Scalar(std::string("SELECT COUNT(*) FROM (") + c.table + ")"),
            std::to_string(kTags));
  // fivecount's run starts halfcount, which holds the flag up a little longer.
  EXPECT_TRUE(fault::WaitUntilEnded(plant.Path("halfcount")));
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

INSTANTIATE_TEST_SUITE_P(Programs, StopSignalTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace velmori
