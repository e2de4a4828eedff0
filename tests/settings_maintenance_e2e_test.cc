// 設定's work on files and programs that others are using at the same
// moment, on installations made by mkinstall, on SQLite files and on a
// database server: the data database copied while 集計 writes it,
// compacted while another process holds a write (on a server, a lock),
// the settings exported into a new installation, and the collection
// started and stopped on the real stand-in engine.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"
#include "settings/collection.h"
#include "settings/db_maintenance.h"
#include "settings/launch.h"
#include "settings/session.h"
#include "settings/settings_transfer.h"
#include "tests/desktop_program.h"
#include "tests/fault_harness.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_folder.h"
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

std::set<std::string> TagIds(db::Database& data) {
  auto set = data.OpenRecordset("SELECT TAG_ID FROM D_DDAT", db::RecordsetType::kSnapshot);
  std::set<std::string> ids;
  for (; !set->Eof(); set->MoveNext()) ids.insert(std::to_string(set->Field(0).AsInteger()));
  return ids;
}

int64_t Count(db::Database& db, const std::string& table) {
  auto set =
      db.OpenRecordset("SELECT count(*) AS n FROM [" + table + "]", db::RecordsetType::kSnapshot);
  return set->Field(0).AsInteger();
}

// Every row of a table, its values in the table's order joined by '|', in
// sorted order: what it holds, whatever order, hidden keys or case of names
// the engine keeps.
std::vector<std::string> SortedRows(db::Database& db, const std::string& table) {
  auto set = db.OpenRecordset("SELECT * FROM [" + table + "]", db::RecordsetType::kSnapshot);
  std::vector<std::string> rows;
  for (; !set->Eof(); set->MoveNext()) {
    std::string row;
    for (int f = 0; f < set->FieldCount(); ++f) {
      const db::Value& v = set->Field(f);
      row += (v.IsNull() ? "<null>" : v.AsText()) + "|";
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

class SettingsMaintenanceE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
    session_.SetPaths(ReadSettingsPaths());
  }
  const std::string& Data() const { return session_.DataDbPath.name(); }
  // The data database where the installation keeps it, for the test's own
  // looks.
  std::unique_ptr<db::Database> OpenData() { return session_.DataDbPath.Open(kDataSchema); }

  std::unique_ptr<PlantFixture> plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

// 集計 stores its rows one after the other while the copy is made: the
// copy opens in the sqlite3 shell, is sound, and holds every row that was
// committed before it began; the run goes on and loses nothing.
TEST_P(SettingsMaintenanceE2eTest, CopyWhileAnAggregationRunWrites) {
  constexpr int kTags = 150;
  fault::AddTags(*plant_, "A", kTags);
  std::map<std::string, std::map<int, double>> minutes;
  for (int i = 0; i < kTags; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%04d", i);
    PlantFixture::FillHour(minutes[name], 11, 2.0 + i);
  }
  plant_->WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
  plant_->CloseDatabases();

  const pid_t run =
      fault::Start(plant_->Path("集計"), "2024/01/05 11:05:00", "2024/01/05 11:00:00");
  auto source = OpenData();
  ASSERT_TRUE(WaitUntil([&] { return Count(*source, "D_DDAT") >= 10; }));
  ASSERT_TRUE(desktop::StillRunning(run)) << "the run ended before the copy could meet it";
  const std::set<std::string> committed = TagIds(*source);

  const fs::path target = plant_->Path("backup/LXData.mdb");
  fs::create_directories(target.parent_path());
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(DbCopy(session_, target.string(), seam_));
  const bool still_writing = desktop::StillRunning(run);

  EXPECT_EQ(Shell(target, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
  const std::vector<std::string> count = Shell(target, "SELECT count(*) FROM D_DDAT;");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_GE(std::stoul(count[0]), committed.size());
  const std::set<std::string> copied = TagIds(*db::Database::OpenReadOnly(target.string()));
  for (const std::string& id : committed) EXPECT_TRUE(copied.count(id)) << id;
  // The master beside it, with every tag.
  const fs::path master_copy = plant_->Path("backup/Velmori.mdb");
  EXPECT_EQ(Shell(master_copy, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
  EXPECT_EQ(Shell(master_copy, "SELECT count(*) FROM M_TAG;"),
            std::vector<std::string>{std::to_string(kTags)});

  EXPECT_EQ(fault::Wait(run), 0);
  EXPECT_EQ(Count(*source, "D_DDAT"), kTags);
  // A row the copy holds is one the run had finished: as the run left it.
  auto copy = db::Database::OpenReadOnly(target.string());
  const std::vector<std::string> final_rows = SortedRows(*source, "D_DDAT");
  for (const std::string& row : SortedRows(*copy, "D_DDAT")) {
    EXPECT_TRUE(std::binary_search(final_rows.begin(), final_rows.end(), row)) << row;
  }
  if (!plant_->on_server()) {
    EXPECT_EQ(fault::IntegrityCheck(Data()), "ok");
  }
  // Said last: the copy is only worth as much as the overlap it met.
  EXPECT_TRUE(still_writing || copied.size() < static_cast<size_t>(kTags));
}

// The engine's shell (sqlite3, or psql on a server) holds a write
// transaction, on a server with a lock of the table: the compaction tells
// so and changes nothing; once the shell has committed, the compaction
// goes through and keeps the shell's row.
TEST_P(SettingsMaintenanceE2eTest, CompactionWhileAnotherProcessHoldsAWrite) {
  plant_->data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE) VALUES (1, '2024/01/04')");
  plant_->CloseDatabases();
  const fs::path held = plant_->Path("held");
  const std::string command = plant_->on_server()
                                  ? "psql -X -q -v ON_ERROR_STOP=1 '" + Data() + "' >/dev/null 2>&1"
                                  : "sqlite3 '" + Data() + "' >/dev/null 2>&1";
  FILE* shell = popen(command.c_str(), "w");
  ASSERT_NE(shell, nullptr);
  if (plant_->on_server()) {
    std::fprintf(shell,
                 "BEGIN;\nLOCK TABLE data.d_ddat IN SHARE MODE;\n"
                 "INSERT INTO data.d_ddat (tag_id, date) VALUES (2, '2024/01/05');\n"
                 "\\! touch '%s'\n",
                 held.c_str());
  } else {
    std::fprintf(shell,
                 "BEGIN IMMEDIATE;\nINSERT INTO D_DDAT (TAG_ID, DATE) VALUES (2, '2024/01/05');\n"
                 ".shell touch '%s'\n",
                 held.c_str());
  }
  std::fflush(shell);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(held); }));

  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(CompactDataDatabase(session_, seam_, RunPlainly, std::chrono::milliseconds(500)));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("DBを最適化できませんでした ｴﾗｰ番号  3260:", 0), 0u)
      << seam_.texts()[1];

  std::fprintf(shell, plant_->on_server() ? "COMMIT;\n\\q\n" : "COMMIT;\n.quit\n");
  EXPECT_EQ(pclose(shell), 0);
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(CompactDataDatabase(session_, seam_, RunPlainly, std::chrono::milliseconds(500)));
  EXPECT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(TagIds(*OpenData()), (std::set<std::string>{"1", "2"}));
  if (!plant_->on_server()) {
    EXPECT_EQ(fault::IntegrityCheck(Data()), "ok");
    return;
  }
  // The server compacted every data table and renewed its statistics.
  EXPECT_EQ(plant_->server()->Psql("SELECT string_agg(relname, ',' ORDER BY relname) FROM "
                                   "pg_stat_user_tables WHERE schemaname = 'data' AND "
                                   "last_vacuum IS NOT NULL AND last_analyze IS NOT NULL"),
            "d_30dat,d_5dat,d_ddat,d_mdat,d_ydat\n");
}

// The settings exported from one installation and imported into a new
// one (on a server, into a new database) give it the same rows in every
// table of the master and the same stored queries; the new installation
// keeps its own databases.
TEST_P(SettingsMaintenanceE2eTest, AnExportImportedIntoANewInstallation) {
  const std::vector<int64_t> ids = fault::AddTags(*plant_, "A", 6);
  // The last tag's key is never handed out again, here nor there.
  plant_->master().Execute("DELETE FROM M_TAG WHERE TAG_ID IN (?, ?)", {ids[2], ids[5]});
  plant_->master().Execute("INSERT INTO 大項目情報 (名称) VALUES ('空調設備')");
  plant_->master().Execute("INSERT INTO M_UNIT (単位NO, 名称) VALUES (7, 'kWh')");
  plant_->master().Execute("INSERT INTO 日報ページタイトル (PAGE, Title) VALUES (1, '日報 1')");
  plant_->CloseDatabases();
  test::TempFolder drive("velmori-drive");
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive.folder(), seam_));
  ASSERT_TRUE(seam_.asked().empty()) << seam_.texts()[0];
  EXPECT_EQ(Shell(drive.Path("Velmori.mdb"), "SELECT count(*) FROM M_TAG;"),
            std::vector<std::string>{"4"});

  PlantFixture fresh(VELMORI_BIN_DIR "/mkinstall", GetParam());  // the program folder now
  fresh.CloseDatabases();
  const SettingsPaths fresh_paths = ReadSettingsPaths();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty()) << seam_.texts()[0];
  EXPECT_EQ(ReadSettingsPaths().MasterDbPath.name(), fresh_paths.MasterDbPath.name());

  auto old_master = session_.MasterDbPath.Open(kMasterSchema);
  auto new_master = fresh_paths.MasterDbPath.Open(kMasterSchema);
  for (const std::string& table : MasterTableNames()) {
    EXPECT_EQ(SortedRows(*new_master, table), SortedRows(*old_master, table)) << table;
  }
  EXPECT_EQ(new_master->QueryDefNames(), old_master->QueryDefNames());
  for (const std::string& name : old_master->QueryDefNames()) {
    EXPECT_EQ(new_master->GetQueryDef(name).sql(), old_master->GetQueryDef(name).sql()) << name;
  }
  std::vector<int64_t> next;
  for (db::Database* master : {old_master.get(), new_master.get()}) {
    master->Execute("INSERT INTO M_TAG (TAG, TAG名称) VALUES ('NEXT', 'the next tag')");
    next.push_back(master
                       ->OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = 'NEXT'",
                                       db::RecordsetType::kSnapshot)
                       ->Field(0)
                       .AsInteger());
  }
  EXPECT_EQ(next[0], ids[5] + 1);
  EXPECT_EQ(next[1], next[0]);
}

// The stand-in engine as the installation's LXEngine and LXEnd: started
// collecting, brought to the front, told to collect, stopped; then missing.
TEST_P(SettingsMaintenanceE2eTest, CollectionOnTheStandInEngine) {
  plant_->AddTag({.name = "A_FLOW", .min = 0, .max = 100});
  plant_->CloseDatabases();
  fs::create_symlink("standin-engine", plant_->Path("LXEngine"));
  fs::create_symlink("standin-engine", plant_->Path("LXEnd"));
  const fs::path engine = plant_->Path("standin-engine");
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
  fs::remove(plant_->Path("LXEngine"));
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StartCollection(state, seam_), CollectionOutcome::kFailed);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1], "LxEngineを起動できません " + plant_->Path("LxEngine").string());
  EXPECT_FALSE(FindWindow("ThunderRT6FormDC", "LxEngine"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsMaintenanceE2eTest,
                         ::testing::ValuesIn(test::kBothEngines), test::DbEngineParamName);

}  // namespace
}  // namespace velmori
