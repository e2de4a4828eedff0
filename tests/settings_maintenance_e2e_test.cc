// 設定's work on files and programs that others are using at the same
// moment, on installations made by mkinstall: the data database copied
// while 集計 writes it, compacted while another process holds a write,
// and the collection started and stopped on the real stand-in engine.

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "platform/dde.h"
#include "platform/window_registry.h"
#include "settings/collection.h"
#include "settings/db_maintenance.h"
#include "settings/launch.h"
#include "settings/session.h"
#include "tests/desktop_program.h"
#include "tests/fault_harness.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using test::WaitUntil;

// What the sqlite3 shell prints for `sql` on `database`, one line each.
std::vector<std::string> Shell(const fs::path& database, const std::string& sql) {
  const std::string command = "sqlite3 '" + database.string() + "' '" + sql + "' 2>&1";
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return {"cannot run sqlite3"};
  char line[4096];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pclose(out);
  return lines;
}

std::set<std::string> TagIds(const fs::path& database) {
  fault::RawDb db(database);
  const std::vector<std::string> rows = db.Rows("SELECT TAG_ID FROM D_DDAT");
  return {rows.begin(), rows.end()};
}

class SettingsMaintenanceE2eTest : public ::testing::Test {
 protected:
  SettingsMaintenanceE2eTest() : plant_(VELMORI_BIN_DIR "/mkinstall") {
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
  }
  fs::path Data() const { return session_.DataDbPath; }

  PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

// 集計 stores its rows one after the other while the copy is made: the
// copy opens in the sqlite3 shell, is sound, and holds every row that was
// committed before it began; the run goes on and loses nothing.
TEST_F(SettingsMaintenanceE2eTest, CopyWhileAnAggregationRunWrites) {
  constexpr int kTags = 150;
  fault::AddTags(plant_, "A", kTags);
  std::map<std::string, std::map<int, double>> minutes;
  for (int i = 0; i < kTags; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%04d", i);
    PlantFixture::FillHour(minutes[name], 11, 2.0 + i);
  }
  plant_.WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
  plant_.CloseDatabases();

  const pid_t run = fault::Start(plant_.Path("集計"), "2024/01/05 11:05:00", "2024/01/05 11:00:00");
  fault::RawDb source(Data());
  ASSERT_TRUE(
      WaitUntil([&] { return std::stoi(source.Scalar("SELECT count(*) FROM D_DDAT")) >= 10; }));
  ASSERT_TRUE(desktop::StillRunning(run)) << "the run ended before the copy could meet it";
  const std::set<std::string> committed = TagIds(Data());

  const fs::path target = plant_.Path("backup/LXData.mdb");
  fs::create_directories(target.parent_path());
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(DbCopy(session_, target.string(), seam_));
  const bool still_writing = desktop::StillRunning(run);

  EXPECT_EQ(Shell(target, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
  const std::vector<std::string> count = Shell(target, "SELECT count(*) FROM D_DDAT;");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_GE(std::stoul(count[0]), committed.size());
  const std::set<std::string> copied = TagIds(target);
  for (const std::string& id : committed) EXPECT_TRUE(copied.count(id)) << id;
  EXPECT_EQ(fault::IntegrityCheck(plant_.Path("backup/Velmori.mdb")), "ok");

  EXPECT_EQ(fault::Wait(run), 0);
  EXPECT_EQ(source.Scalar("SELECT count(*) FROM D_DDAT"), std::to_string(kTags));
  EXPECT_EQ(fault::IntegrityCheck(Data()), "ok");
  // Said last: the copy is only worth as much as the overlap it met.
  EXPECT_TRUE(still_writing || copied.size() < static_cast<size_t>(kTags));
}

// The sqlite3 shell holds a write transaction: the compaction tells so and
// changes nothing; once the shell has committed, the compaction goes
// through and keeps the shell's row.
TEST_F(SettingsMaintenanceE2eTest, CompactionWhileAnotherProcessHoldsAWrite) {
  plant_.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE) VALUES (1, '2024/01/04')");
  plant_.CloseDatabases();
  const fs::path held = plant_.Path("held");
  const std::string command = "sqlite3 '" + Data().string() + "' >/dev/null 2>&1";
  FILE* shell = popen(command.c_str(), "w");
  ASSERT_NE(shell, nullptr);
  std::fprintf(shell,
               "BEGIN IMMEDIATE;\nINSERT INTO D_DDAT (TAG_ID, DATE) VALUES (2, '2024/01/05');\n"
               ".shell touch '%s'\n",
               held.c_str());
  std::fflush(shell);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(held); }));

  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(CompactDataDatabase(session_, seam_, RunPlainly, 500));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("DBを最適化できませんでした ｴﾗｰ番号  3260:", 0), 0u)
      << seam_.texts()[1];

  std::fprintf(shell, "COMMIT;\n.quit\n");
  EXPECT_EQ(pclose(shell), 0);
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(CompactDataDatabase(session_, seam_, RunPlainly, 500));
  EXPECT_EQ(seam_.texts().size(), 1u);
  fault::RawDb data(Data());
  EXPECT_EQ(data.Scalar("SELECT group_concat(TAG_ID) FROM (SELECT TAG_ID FROM D_DDAT ORDER BY 1)"),
            "1,2");
  EXPECT_EQ(fault::IntegrityCheck(Data()), "ok");
}

// The stand-in engine as the installation's LXEngine and LXEnd: started
// collecting, brought to the front, told to collect, stopped; then missing.
TEST_F(SettingsMaintenanceE2eTest, CollectionOnTheStandInEngine) {
  plant_.AddTag({.name = "A_FLOW", .min = 0, .max = 100});
  plant_.CloseDatabases();
  fs::create_symlink("standin-engine", plant_.Path("LXEngine"));
  fs::create_symlink("standin-engine", plant_.Path("LXEnd"));
  const fs::path engine = plant_.Path("standin-engine");
  // However the test ends, the engine must not outlive it.
  struct Stopper {
    fs::path program;
    ~Stopper() {
      if (const pid_t pid = desktop::PidOf(program); pid > 0) kill(pid, SIGTERM);
    }
  } stopper{engine};

  CollectionState state;
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StartCollection(state, seam_), CollectionOutcome::kProgramStarted);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集プログラムを実行します よろしいですか？"});
  ASSERT_TRUE(WaitUntil([] { return FindWindow("ThunderRT6FormDC", "LxEngine"); }));
  EXPECT_TRUE(WaitUntil([] { return DdeRequest("LxEngine", "form1", "txtDDE") == "1"; }));

  // Collecting: to the front, nothing sent.
  seam_.Clear();
  EXPECT_EQ(StartCollection(state, seam_), CollectionOutcome::kEngineToFront);
  EXPECT_EQ(state.engine_item, "1");
  // Not collecting: told to.
  ASSERT_TRUE(DdePoke("LxEngine", "form1", "txtDDE", "0"));
  EXPECT_EQ(StartCollection(state, seam_), CollectionOutcome::kCollectionStarted);
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "1");
  EXPECT_TRUE(seam_.asked().empty());

  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StopCollection(seam_), CollectionOutcome::kProgramStarted);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集を停止します よろしいですか？"});
  EXPECT_TRUE(WaitUntil([] { return !FindWindow("ThunderRT6FormDC", "LxEngine"); }));
  EXPECT_TRUE(WaitUntil([&] { return desktop::PidOf(engine) < 0; }));
  seam_.Clear();
  EXPECT_EQ(StopCollection(seam_), CollectionOutcome::kNothing);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集は停止しています。"});

  // The engine missing from the installation.
  fs::remove(plant_.Path("LXEngine"));
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StartCollection(state, seam_), CollectionOutcome::kFailed);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1], "LxEngineを起動できません " + plant_.Path("LxEngine").string());
  EXPECT_FALSE(FindWindow("ThunderRT6FormDC", "LxEngine"));
}

}  // namespace
}  // namespace velmori
