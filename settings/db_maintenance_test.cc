#include "settings/db_maintenance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "settings/launch.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

const char* const kReportTables[] = {"D_5DAT", "D_30DAT", "D_DDAT", "D_MDAT", "D_YDAT"};

// A file's rows, or the data schema's where `place` is a server's URI.
int64_t Rows(const std::string& place, const std::string& table) {
  auto db = db::Place(place).Open(kDataSchema, db::Access::kReadOnly);
  return db
      ->OpenRecordset("SELECT count(*) AS n FROM [" + table + "]", db::RecordsetType::kSnapshot)
      ->Field("n")
      .AsInteger();
}

// On SQLite files and on a database server alike.
class DbMaintenanceTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(GetParam());
    session_.SetPaths(FormSettingsPaths(
        plant_->on_server() ? plant_->server()->uri() : std::string(), plant_->folder()));
    FillReportTables(plant_->data(), 3);
    plant_->AddTag({.name = "A_FLOW"});
    plant_->CloseDatabases();
    fs::create_directories(plant_->Path("backup"));
  }

  // `rows` rows in each report table.
  static void FillReportTables(db::Database& data, int rows) {
    for (int tag = 1; tag <= rows; ++tag) {
      for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
        data.Execute(std::string("INSERT INTO [") + table + "] (TAG_ID, DATE) VALUES (?, ?)",
                     {tag, "2024/01/05"});
      }
      for (const char* table : {"D_5DAT", "D_30DAT"}) {
        data.Execute(
            std::string("INSERT INTO [") + table + "] (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
            {tag, MakeDateTime(2024, 1, 5, 10, 0), 1.5});
      }
    }
  }

  std::map<std::string, int64_t> RowsOf(const std::string& path) {
    std::map<std::string, int64_t> rows;
    for (const char* table : kReportTables) rows[table] = Rows(path, table);
    return rows;
  }

  const std::string& data_path() const { return session_.DataDbPath.name(); }
  const std::string& master_path() const { return session_.MasterDbPath.name(); }

  // The data database as the tests change it behind 設定's back.
  std::unique_ptr<db::Database> OpenData() { return session_.DataDbPath.Open(kDataSchema); }
  bool on_server() const { return plant_->on_server(); }

  std::unique_ptr<test::PlantFixture> plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_P(DbMaintenanceTest, BrowseFillsTheTargetOrLeavesIt) {
  std::string target = "/srv/backup/old.mdb";
  seam_.AnswerDialog(std::nullopt);
  EXPECT_FALSE(BrowseCopyTarget(target, seam_));
  EXPECT_EQ(target, "/srv/backup/old.mdb");
  ASSERT_EQ(seam_.asked().size(), 1u);
  EXPECT_EQ(seam_.asked()[0].kind, ScriptedMessages::Kind::kSaveFile);
  EXPECT_EQ(seam_.asked()[0].title, "バックアップファイル名");
  EXPECT_EQ(seam_.asked()[0].text, "/srv/backup/LXData.mdb");

  target.clear();
  seam_.AnswerDialog("/media/usb/LXData.mdb");
  EXPECT_TRUE(BrowseCopyTarget(target, seam_));
  EXPECT_EQ(seam_.asked()[1].text, plant_->Path("LXData.mdb").string());
  EXPECT_EQ(target, "/media/usb/LXData.mdb");
}

TEST_P(DbMaintenanceTest, ThePlanPutsTheMasterBesideTheTarget) {
  const fs::path pf = plant_->folder();
  const struct {
    std::string target;
    std::string data_to;
    std::string master_to;
  } cases[] = {
      {"/srv/b/LXData.mdb", "/srv/b/LXData.mdb", "/srv/b/Velmori.mdb"},
      {"/srv/b/x.mdb", "/srv/b/x.mdb", "/srv/b/Velmori.mdb"},
      {"/srv/b/a-much-longer-name.db", "/srv/b/a-much-longer-name.db", "/srv/b/Velmori.mdb"},
      {"copy.mdb", (pf / "copy.mdb").string(), (pf / "Velmori.mdb").string()},
  };
  for (const auto& c : cases) {
    const CopyPlan plan = PlanDbCopy(session_, c.target);
    EXPECT_EQ(plan.data_to, c.data_to);
    EXPECT_EQ(plan.master_to, c.master_to);
    EXPECT_EQ(plan.data_from.name(), data_path());
    // On a server both are its schemas.
    EXPECT_EQ(plan.master_from.name(),
              on_server() ? master_path() : (pf / "LX_DataBase/Velmori.mdb").string());
  }
  if (on_server()) return;
  // A client copies the server's data and its own master.
  SettingsSession client;
  client.SetPaths(FormSettingsPaths("/srv/server/LX_DataBase/Velmori.mdb", pf));
  const CopyPlan plan = PlanDbCopy(client, "/srv/b/LXData.mdb");
  EXPECT_EQ(plan.data_from.name(), "/srv/server/LX_DataBase/LXData.mdb");
  EXPECT_EQ(plan.master_from.name(), (pf / "LX_DataBase/Velmori.mdb").string());
}

TEST_P(DbMaintenanceTest, CopyToANewAndToAnExistingTarget) {
  const std::string target = plant_->Path("backup/LXData.mdb").string();
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(DbCopy(session_, target, seam_));
  EXPECT_EQ(seam_.texts(),
            std::vector<std::string>{"DBを指定のﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰします。よろしいですか？"});
  EXPECT_FALSE(fs::exists(target));

  bool ran_busy = false;
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(DbCopy(session_, target, seam_, [&](const std::function<void()>& work) {
    ran_busy = true;
    work();
  }));
  EXPECT_TRUE(ran_busy);
  EXPECT_EQ(RowsOf(target), RowsOf(data_path()));
  EXPECT_EQ(Rows(plant_->Path("backup/Velmori.mdb").string(), "M_TAG"), 1);

  // Again over the copy: the other question, and the data as they are now.
  {
    auto data = OpenData();
    FillReportTables(*data, 0);
    data->Execute("DELETE FROM D_DDAT WHERE TAG_ID = 1");
  }
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(DbCopy(session_, target, seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"DBが存在します。上書きしますか？"});
  EXPECT_EQ(Rows(target, "D_DDAT"), 2);
}

// A copy that would overwrite a database the installation works on is
// refused before anything is asked or written.
TEST_P(DbMaintenanceTest, CopyOntoADatabaseInUseIsRefused) {
  // A target is a file, never a server's database (nor shown with its
  // password, nor a connection text shown at all).
  for (const std::string& uri :
       {plant_->on_server() ? data_path() : std::string("postgresql://velmori@plant-db/velmori"),
        std::string("postgresql://velmori:secret@plant-db/velmori"),
        std::string("host=plant-db password=secret")}) {
    seam_.Clear();
    EXPECT_FALSE(DbCopy(session_, uri, seam_));
    ASSERT_EQ(seam_.texts().size(), 1u);
    EXPECT_EQ(seam_.texts()[0].rfind("有効なパスではありません ｴﾗｰ番号  52:", 0), 0u)
        << seam_.texts()[0];
    EXPECT_EQ(seam_.texts()[0].find("secret"), std::string::npos);
  }
  seam_.Clear();
  EXPECT_FALSE(DbCopy(session_, plant_->Path("backup/Velmori.mdb").string(), seam_));
  EXPECT_EQ(seam_.texts(),
            std::vector<std::string>{"コピー先のファイル名にVelmori.mdbは指定できません。"});
  EXPECT_FALSE(fs::exists(plant_->Path("backup/Velmori.mdb")));
  if (on_server()) return;

  const auto before = RowsOf(data_path());
  const uintmax_t data_size = fs::file_size(data_path());
  const uintmax_t master_size = fs::file_size(master_path());
  for (const std::string& target :
       {data_path(), plant_->Path("LX_DataBase/../LX_DataBase/LXData.mdb").string(),
        master_path(),  // the data would land on the master
        plant_->Path("LX_DataBase/LXData-copy.mdb").string()}) {  // the master on itself
    SCOPED_TRACE(target);
    seam_.Clear();
    EXPECT_FALSE(DbCopy(session_, target, seam_));
    EXPECT_EQ(seam_.texts(),
              std::vector<std::string>{"コピー先が使用中のDBです。別のファイルを指定して下さい。"});
  }
  EXPECT_EQ(fs::file_size(data_path()), data_size);
  EXPECT_EQ(fs::file_size(master_path()), master_size);
  EXPECT_EQ(RowsOf(data_path()), before);
  EXPECT_FALSE(fs::exists(plant_->Path("backup/Velmori.mdb")));

  // A client must not overwrite the server's master either.
  SettingsSession client;
  fs::create_directories(plant_->Path("server"));
  fs::copy_file(master_path(), plant_->Path("server/Velmori.mdb"));
  fs::copy_file(data_path(), plant_->Path("server/LXData.mdb"));
  client.SetPaths(FormSettingsPaths(plant_->Path("server/Velmori.mdb").string(), plant_->folder()));
  seam_.Clear();
  EXPECT_FALSE(DbCopy(client, plant_->Path("server/LXData-copy.mdb").string(), seam_));
  EXPECT_EQ(seam_.texts(),
            std::vector<std::string>{"コピー先が使用中のDBです。別のファイルを指定して下さい。"});
}

// The target is a name the user chose: links in the place of the copy and
// of the master beside it are replaced themselves, and the files they
// lead to stay as they were.
TEST_P(DbMaintenanceTest, TheCopyWritesThroughNoLink) {
  const fs::path kept = plant_->Path("kept.mdb");
  {
    auto file = db::Database::Create(kept.string());
    CreateDataSchema(*file);
  }
  plant_->Write("notes.txt", "kept");
  const std::string kept_bytes = plant_->Read("kept.mdb");
  fs::create_symlink(kept, plant_->Path("backup/LXData.mdb"));
  fs::create_symlink(plant_->Path("notes.txt"), plant_->Path("backup/Velmori.mdb"));
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(DbCopy(session_, plant_->Path("backup/LXData.mdb").string(), seam_));
  EXPECT_EQ(plant_->Read("kept.mdb"), kept_bytes);
  EXPECT_EQ(plant_->Read("notes.txt"), "kept");
  for (const char* name : {"backup/LXData.mdb", "backup/Velmori.mdb"}) {
    EXPECT_FALSE(fs::is_symlink(plant_->Path(name))) << name;
  }
  EXPECT_EQ(RowsOf(plant_->Path("backup/LXData.mdb").string()), RowsOf(data_path()));
  EXPECT_EQ(Rows(plant_->Path("backup/Velmori.mdb").string(), "M_TAG"), 1);
}

TEST_P(DbMaintenanceTest, CopyFailuresAreToldWithTheirNumber) {
  seam_.Answer(MsgResult::kYes);
  const std::string nowhere = plant_->Path("no/folder/LXData.mdb").string();
  EXPECT_FALSE(DbCopy(session_, nowhere, seam_));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("有効なパスではありません ｴﾗｰ番号  76:", 0), 0u)
      << seam_.texts()[1];
  EXPECT_NE(seam_.texts()[1].find("no/folder"), std::string::npos);

  seam_.Clear();
  EXPECT_FALSE(DbCopy(session_, "", seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{
                               "有効なパスではありません ｴﾗｰ番号  52:Bad file name or number"});

  if (on_server()) return;
  // Without a master database the data copy is made and stays.
  fs::remove(master_path());
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  const std::string target = plant_->Path("backup/LXData.mdb").string();
  EXPECT_FALSE(DbCopy(session_, target, seam_));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("有効なパスではありません ｴﾗｰ番号  3024:", 0), 0u);
  EXPECT_EQ(Rows(target, "D_DDAT"), 3);
}

TEST_P(DbMaintenanceTest, CompactionInPlaceAfterStaleWorkFiles) {
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(CompactDataDatabase(session_, seam_));
  EXPECT_EQ(seam_.texts(),
            std::vector<std::string>{"メインデータベースを最適化します。よろしいですか？"});

  // What an interrupted run of old left behind is no hindrance (a
  // server's compaction has no work files).
  plant_->Write("Back.mdb", "a copy");
  plant_->Write("Back2.mdb", "half a compacted copy");
  plant_->Write("Back2.mdb-journal", "");
  const auto before = RowsOf(data_path());
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(CompactDataDatabase(session_, seam_));
  EXPECT_EQ(seam_.texts().size(), 1u);  // nothing after the question
  EXPECT_EQ(RowsOf(data_path()), before);
  for (const char* left : {"Back.mdb", "Back2.mdb", "Back2.mdb-journal"}) {
    EXPECT_EQ(fs::exists(plant_->Path(left)), on_server()) << left;
  }
}

TEST_P(DbMaintenanceTest, CompactionMeetsAWriterOrNoDatabase) {
  {
    // Another program in the middle of its write (on a server, of schema
    // work, which holds the table): the compaction waits its time, then
    // tells so and changes nothing.
    auto writer = OpenData();
    db::Transaction held(*writer);
    writer->Execute("DELETE FROM D_DDAT WHERE TAG_ID = 1");
    if (on_server()) writer->Execute("LOCK TABLE D_DDAT IN SHARE MODE");
    seam_.Answer(MsgResult::kYes);
    EXPECT_FALSE(CompactDataDatabase(session_, seam_, RunPlainly, std::chrono::milliseconds(200)));
    ASSERT_EQ(seam_.texts().size(), 2u);
    EXPECT_EQ(seam_.texts()[1].rfind("DBを最適化できませんでした ｴﾗｰ番号  3260:", 0), 0u)
        << seam_.texts()[1];
    held.Commit();
  }
  EXPECT_EQ(Rows(data_path(), "D_DDAT"), 2);
  if (on_server()) return;

  fs::remove(data_path());
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(CompactDataDatabase(session_, seam_));
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"メインデータベースを最適化します。よろしいですか？",
                                      "データベースが存在しません"}));
  EXPECT_FALSE(fs::exists(data_path()));
}

TEST_P(DbMaintenanceTest, ClearEmptiesTheChosenTablesOnly) {
  const std::map<std::string, int64_t> full = RowsOf(data_path());
  for (int option = 0; option < kDataClearOptionCount; ++option) {
    SCOPED_TRACE(kDataClearCaptions[option]);
    {
      auto data = OpenData();
      for (const char* table : kReportTables) data->Execute(std::string("DELETE FROM ") + table);
      FillReportTables(*data, 3);
    }
    seam_.Clear();
    seam_.Answer(MsgResult::kYes);
    EXPECT_TRUE(ClearData(session_, option, seam_));
    EXPECT_EQ(seam_.texts(),
              std::vector<std::string>{"指定データをクリアします。よろしいですか？"});
    EXPECT_EQ(session_.SharedDatabase, nullptr);
    std::map<std::string, int64_t> expected = full;
    for (const std::string& table : TablesToClear(option)) expected[table] = 0;
    EXPECT_EQ(RowsOf(data_path()), expected);
  }
  EXPECT_EQ(TablesToClear(0),
            (std::vector<std::string>{"D_5DAT", "D_30DAT", "D_DDAT", "D_MDAT", "D_YDAT"}));
  EXPECT_EQ(TablesToClear(1), std::vector<std::string>{"D_DDAT"});
  EXPECT_EQ(TablesToClear(4), std::vector<std::string>{"D_5DAT"});
  EXPECT_EQ(TablesToClear(5), std::vector<std::string>{"D_30DAT"});
}

TEST_P(DbMaintenanceTest, ClearPassesOverAMissingTableWithANotice) {
  {
    auto data = OpenData();
    data->DeleteTable("D_5DAT");
  }
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(ClearData(session_, 0, seam_));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1],
            "次のテーブルはデータベースにないため、クリアしませんでした。\nD_5DAT");
  for (const char* table : {"D_30DAT", "D_DDAT", "D_MDAT", "D_YDAT"}) {
    EXPECT_EQ(Rows(data_path(), table), 0) << table;
  }

  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(ClearData(session_, 4, seam_));  // 5分報のみ
  EXPECT_EQ(seam_.texts().size(), 2u);
}

// The tables are emptied together or not at all: a table that cannot be
// emptied (here a view in its place that no row can be deleted through)
// leaves those before it whole.
TEST_P(DbMaintenanceTest, AClearThatFailsChangesNothing) {
  const auto before = RowsOf(data_path());
  {
    auto data = OpenData();
    data->Execute("ALTER TABLE D_YDAT RENAME TO D_YDAT_REAL");
    data->Execute("CREATE VIEW D_YDAT AS SELECT DISTINCT * FROM D_YDAT_REAL");
  }
  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(ClearData(session_, 0, seam_));
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("データをクリアできませんでした ｴﾗｰ番号 ", 0), 0u);
  EXPECT_EQ(session_.SharedDatabase, nullptr);
  for (const char* table : {"D_5DAT", "D_30DAT", "D_DDAT", "D_MDAT"}) {
    EXPECT_EQ(Rows(data_path(), table), before.at(table)) << table;
  }

  seam_.Clear();
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(ClearData(session_, 0, seam_));
  if (on_server()) return;
  fs::remove(data_path());
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(ClearData(session_, 0, seam_));
  EXPECT_EQ(seam_.texts()[1], "データベースが存在しません");
}

INSTANTIATE_TEST_SUITE_P(Engines, DbMaintenanceTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
