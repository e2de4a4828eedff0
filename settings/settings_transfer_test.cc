#include "settings/settings_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config_keys.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/sql_translate.h"
#include "platform/profile/profile.h"
#include "settings/launch.h"
#include "testsupport/damaged_database.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The tags of a master file, or of the master schema where `master` is a
// server's URI.
int64_t Tags(const std::string& master) {
  auto db = db::Place(master).Open(kMasterSchema, db::Access::kReadOnly);
  return db->OpenRecordset("SELECT count(*) AS n FROM M_TAG", db::RecordsetType::kSnapshot)
      ->Field("n")
      .AsInteger();
}

// The rows of `sql` over the installation's master (its file, or the
// master schema where `master` is a server's URI), one line each, the
// fields joined by '/'.
std::string Rows(const std::string& master, const std::string& sql) {
  auto db = db::Place(master).Open(kMasterSchema, db::Access::kReadOnly);
  auto rs = db->OpenRecordset(sql, db::RecordsetType::kSnapshot);
  std::string text;
  for (; !rs->Eof(); rs->MoveNext()) {
    for (int f = 0; f < rs->FieldCount(); ++f) {
      text += (f == 0 ? "" : "/") + (rs->Field(f).IsNull() ? "-" : rs->Field(f).AsText());
    }
    text += "\n";
  }
  return text;
}

ino_t Inode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

mode_t Mode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::string Integrity(const fs::path& path) {
  auto db = db::Database::OpenReadOnly(path.string());
  return db
      ->OpenRecordset("SELECT integrity_check FROM pragma_integrity_check",
                      db::RecordsetType::kSnapshot)
      ->Field("integrity_check")
      .AsText();
}

// On SQLite files and on a database server alike.
class SettingsTransferTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(GetParam());
    session_.SetPaths(FormSettingsPaths(
        plant_->on_server() ? plant_->server()->uri() : std::string(), plant_->folder()));
    plant_->AddTag({.name = "A_FLOW"});
    plant_->AddTag({.name = "B_FLOW"});
    plant_->CloseDatabases();
    plant_->SetConfig("Title", "Name", "本社工場");
  }

  bool on_server() const { return plant_->on_server(); }
  // The installation's master: its file, or the server's URI.
  std::string Master() const {
    return on_server() ? session_.MasterDbPath.name()
                       : plant_->Path("LX_DataBase/Velmori.mdb").string();
  }
  std::string Config() const { return plant_->Read("VELMORI.ini"); }
  fs::path Drive(const std::string& name) const { return drive_.Path(name); }

  std::unique_ptr<test::PlantFixture> plant_;
  test::TempFolder drive_{"velmori-drive"};  // a drive's mount point
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_P(SettingsTransferTest, DirectionAndTheDatabaseCheck) {
  EXPECT_STREQ(TransferDirectionText(kFdExport), "ＤＢ－＞指定ドライブ");
  EXPECT_STREQ(TransferDirectionText(kFdImport), "指定ドライブ－＞ＤＢ");
  EXPECT_TRUE(CheckTransferDatabase(session_, seam_));
  EXPECT_TRUE(seam_.asked().empty());
  if (on_server()) return;
  fs::remove(Master());
  EXPECT_FALSE(CheckTransferDatabase(session_, seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"ＤＢが存在しません"});
}

TEST_P(SettingsTransferTest, ExportThenImportRoundTrip) {
  drive_.Write("Velmori.mdb", "an older export, not even a database");
  drive_.Write("velmori.ini", "[Old]\r\n");
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(Tags(Drive("Velmori.mdb").string()), 2);
  const std::string exported = Config();
  EXPECT_EQ(drive_.Read("velmori.ini"), exported);

  // The installation changes; the import brings the exported state back.
  {
    auto master = db::Place(Master()).Open(kMasterSchema);
    master->Execute("DELETE FROM M_TAG");
  }
  plant_->SetConfig("Title", "Name", "別の名前");
  const ino_t inode = on_server() ? 0 : Inode(Master());
  bool ran_busy = false;
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_,
                          [&](const std::function<void()>& work) {
                            ran_busy = true;
                            work();
                          }));
  EXPECT_TRUE(ran_busy);
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(Tags(Master()), 2);
  EXPECT_EQ(Config(), exported);
  // The live database was written through the engine, not replaced by a
  // file of its own.
  if (!on_server()) {
    EXPECT_EQ(Inode(Master()), inode);
  }
}

TEST_P(SettingsTransferTest, AClientExportsTheServersMasterAndImportsIntoItsOwn) {
  if (on_server()) GTEST_SKIP() << "a client of a server's master file";
  fs::create_directories(plant_->Path("server"));
  fs::copy_file(Master(), plant_->Path("server/Velmori.mdb"));
  {
    auto server = db::Database::Open(plant_->Path("server/Velmori.mdb").string());
    server->Execute("DELETE FROM M_TAG WHERE TAG = 'B_FLOW'");
  }
  session_.SetPaths(
      FormSettingsPaths(plant_->Path("server/Velmori.mdb").string(), plant_->folder()));
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_EQ(Tags(Drive("Velmori.mdb").string()), 1);
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_EQ(Tags(Master()), 1);  // the local one
  EXPECT_EQ(Tags(plant_->Path("server/Velmori.mdb").string()), 1);
  EXPECT_TRUE(seam_.asked().empty());
}

// A failed import takes back only the master it made: a name that stood
// at the client's own master before (here a link leading nowhere, which no
// database is made over) stays as it was.
TEST_P(SettingsTransferTest, AFailedImportRemovesOnlyAMasterItMade) {
  if (on_server()) GTEST_SKIP() << "a client's own master file";
  fs::create_directories(plant_->Path("server"));
  fs::copy_file(Master(), plant_->Path("server/Velmori.mdb"));
  session_.SetPaths(
      FormSettingsPaths(plant_->Path("server/Velmori.mdb").string(), plant_->folder()));
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  const std::string config = Config();
  fs::remove(Master());
  fs::create_symlink(plant_->Path("nowhere.mdb"), Master());
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("展開できませんでした", 0), 0u) << seam_.texts()[0];
  EXPECT_TRUE(fs::is_symlink(Master()));
  EXPECT_FALSE(fs::exists(plant_->Path("nowhere.mdb")));
  EXPECT_EQ(Config(), config);
}

// The copy on the drive holds the report viewer's password as the
// installed file does, and no older copy there widens who may read it.
TEST_P(SettingsTransferTest, TheExportedConfigurationIsOwnerOnly) {
  const mode_t old_umask = umask(022);
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_EQ(Mode(Drive("velmori.ini")), 0600u);

  ASSERT_EQ(chmod(Drive("velmori.ini").c_str(), 0644), 0);
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_EQ(Mode(Drive("velmori.ini")), 0600u);
  EXPECT_EQ(drive_.Read("velmori.ini"), Config());
  EXPECT_TRUE(seam_.asked().empty());
  umask(old_umask);
}

// A drive's file that is no sound master database or no configuration
// file replaces nothing: the installation keeps its tags and settings.
TEST_P(SettingsTransferTest, AnImportRefusesWhatIsNoMasterOrNoConfiguration) {
  const std::string config = Config();
  const fs::path database = Drive("Velmori.mdb");
  // A backup database's place longer than 127 bytes, which the programs
  // read whole.
  const std::string backup =
      "postgresql://velmori@backup-db/velmori?sslrootcert=/" + std::string(300, 'r') + "/root.crt";
  // A database the import would take: one tag fewer, and another
  // configuration.
  const auto sound_export = [&] {
    fs::remove(database);
    ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
    auto exported = db::Database::Open(database.string());
    exported->Execute("DELETE FROM M_TAG WHERE TAG = 'B_FLOW'");
    exported->Close();
    drive_.Write("velmori.ini",
                 "[Title]\r\nName=別の工場\r\n[BackUpDB]\r\nName=" + backup + "\r\n");
  };
  const auto other_database = [&](const std::function<void(db::Database&)>& fill) {
    fs::remove(database);
    auto other = db::Database::Create(database.string());
    if (fill) fill(*other);
    other->Close();
  };
  const struct {
    const char* name;
    std::function<void()> drive;  // after a sound export
    int number;
    const char* named;
  } cases[] = {
      {"damaged pages",
       [&] {
         {
           auto exported = db::Database::Open(database.string());
           db::Transaction t(*exported);
           for (int i = 0; i < 300; ++i) {
             exported->Execute("INSERT INTO M_TAG (TAG_ID, TAG, TAG名称) VALUES (?, ?, ?)",
                               {100 + i, "T" + std::to_string(i), "a tag of the damaged copy"});
           }
           t.Commit();
         }
         test::DamageTablePages(database.string(), "M_TAG");
       },
       err::kDbNotDatabase, "is damaged"},
      {"the data database", [&] { other_database([](db::Database& d) { CreateDataSchema(d); }); },
       err::kDbTableNotFound, "M_TAG"},
      {"an empty database",
       [&] {
         other_database(nullptr);
         ASSERT_GT(fs::file_size(database), 0u);
       },
       err::kDbTableNotFound, "パルステーブル"},
      {"a master without its print lists",
       [&] {
         auto exported = db::Database::Open(database.string());
         exported->DeleteTable("月報出力ページ");
       },
       err::kDbTableNotFound, "月報出力ページ"},
      {"a binary configuration",
       [&] { drive_.Write("velmori.ini", std::string("[DB]\r\n\0\x01\x02MZ", 9)); },
       err::kPathFileAccess, "velmori.ini"},
      {"a configuration of megabytes",
       [&] { drive_.Write("velmori.ini", "[DB]\r\n" + std::string(3 << 20, 'x')); },
       err::kPathFileAccess, "bytes long"},
      {"a place longer than the programs read",
       [&] {
         drive_.Write("velmori.ini", "[Title]\r\nName=別の工場\r\n[BackUpDB]\r\nName=" +
                                         std::string(kDatabasePlaceBytes + 1, 'x') + "\r\n");
       },
       err::kPathFileAccess, "[BackUpDB] Name is read up to 4096 bytes"},
      {"text without a section",
       [&] { drive_.Write("velmori.ini", "just some notes\r\nName=x\r\n"); }, err::kPathFileAccess,
       "velmori.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sound_export();
    c.drive();
    seam_.Clear();
    EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
    ASSERT_EQ(seam_.texts().size(), 1u);
    const std::string notice = seam_.texts()[0];
    EXPECT_EQ(notice.rfind("展開できませんでした ｴﾗｰ番号  " + std::to_string(c.number) + ":", 0),
              0u)
        << notice;
    EXPECT_NE(notice.find(c.named), std::string::npos) << notice;
    EXPECT_EQ(Tags(Master()), 2);
    if (!on_server()) {
      EXPECT_EQ(Integrity(Master()), "ok");
    }
    EXPECT_EQ(Config(), config);
  }

  // The same drive with sound files imports.
  sound_export();
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(Tags(Master()), 1);
  EXPECT_NE(Config().find("別の工場"), std::string::npos);
  EXPECT_EQ(BackupDbPlace().name(), "");  // the installation's own, not the drive's
}

// A drive's configuration never names the installation's databases: not a
// master left on the drive, whose stored queries the programs would run,
// nor a backup on another computer reached without TLS. The rest of the
// file is taken; a place the installation leaves to its default stays so.
TEST_P(SettingsTransferTest, AnImportKeepsTheInstallationsOwnDatabasePlaces) {
  const std::string own_backup = plant_->Path("LX_DataBase/Back.mdb").string();
  plant_->SetConfig("BackUpDB", "Name", own_backup);
  const std::optional<std::string> own_master = FindProfileValue(Config(), "DB", "Name");
  ASSERT_EQ(own_master.has_value(), on_server());
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  drive_.Write("velmori.ini",
               "[Title]\r\nName=別の工場\r\n[DB]\r\nName=" + Drive("Velmori.mdb").string() +
                   "\r\n[BackUpDB]\r\nName=postgresql://velmori@db.example.net/"
                   "velmori\r\n");
  {
    auto exported = db::Database::Open(Drive("Velmori.mdb").string());
    exported->Execute("DELETE FROM M_TAG WHERE TAG = 'B_FLOW'");
  }
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  const std::string config = Config();
  EXPECT_NE(config.find("別の工場"), std::string::npos);
  EXPECT_EQ(FindProfileValue(config, "DB", "Name").value_or(""), own_master.value_or(""));
  EXPECT_EQ(FindProfileValue(config, "BackUpDB", "Name"), own_backup);
  EXPECT_EQ(MasterDbPlace().name(), session_.MasterDbPath.name());
  EXPECT_EQ(Tags(Master()), 1);  // imported into the installation's own master
}

// An import takes the layout's tables and columns by the layout's names,
// and only values the columns hold as they are (as a server's would): a
// drive's file that holds anything else changes nothing, and no name of it
// ever reaches a statement.
TEST_P(SettingsTransferTest, AnImportTakesOnlyTheLayoutsTablesColumnsAndValues) {
  {
    auto master = db::Place(Master()).Open(kMasterSchema);
    master->Execute("INSERT INTO 日報ページタイトル (page, title) VALUES (1, 'Boiler')");
  }
  // What the cases could change.
  const auto master_rows = [&] {
    return Rows(Master(), "SELECT TAG, TAG名称, 最大値 FROM M_TAG ORDER BY TAG") +
           Rows(Master(), "SELECT page, title FROM 日報ページタイトル ORDER BY page") +
           Rows(Master(),
                "SELECT (SELECT count(*) FROM M_UNIT) AS a, (SELECT count(*) FROM パルステーブル) "
                "AS b, (SELECT count(*) FROM 日報情報) AS c");
  };
  const std::string before = master_rows();
  const std::string config = Config();
  const fs::path database = Drive("Velmori.mdb");
  const std::string hostile =
      "Title]) SELECT ?, current_user || ' on ' || version() || left(?, 0) --";
  const struct {
    const char* name;
    std::string statement;  // on the exported file
    std::vector<db::Value> values;
    int number;
    std::string named;
  } cases[] = {
      {"a column named like SQL",
       "ALTER TABLE 日報ページタイトル RENAME COLUMN Title TO " + db::QuoteName(hostile),
       {},
       err::kDbItemNotFound,
       hostile},
      {"a table the layout does not have",
       "CREATE TABLE ZZ_NOTES (A INTEGER)",
       {},
       err::kDbTableNotFound,
       "ZZ_NOTES"},
      {"a column the layout does not have",
       "ALTER TABLE M_UNIT ADD COLUMN 備考 TEXT",
       {},
       err::kDbItemNotFound,
       "備考"},
      {"a table without a column of the layout",
       "ALTER TABLE パルステーブル DROP COLUMN 読取時刻",
       {},
       err::kDbItemNotFound,
       "読取時刻"},
      {"a text in a number column",
       "UPDATE M_TAG SET 最大値 = 'high' WHERE TAG = 'B_FLOW'",
       {},
       err::kTypeMismatch,
       "最大値"},
      {"a real number in an integer column",
       "INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1.5, 1)",
       {},
       err::kTypeMismatch,
       "項目NO"},
      {"a text in a date-time column",
       "INSERT INTO パルステーブル (TAG_ID, data, 読取時刻) VALUES (1, '5', 'yesterday')",
       {},
       err::kTypeMismatch,
       "読取時刻"},
      {"a text that starts with a NUL byte",
       "UPDATE M_TAG SET TAG名称 = ? WHERE TAG = 'A_FLOW'",
       {db::Value(std::string("\0流量", 7))},
       err::kTypeMismatch,
       "TAG名称"},
      {"an auto-number counter of a table the layout does not have",
       "INSERT INTO sqlite_sequence (name, seq) VALUES (?, 7)",
       {db::Value("M_TAG] ([TAG_ID]) SELECT 99 --")},
       err::kDbTableNotFound,
       "M_TAG] ([TAG_ID]) SELECT 99 --"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(database);
    ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
    {
      auto exported = db::Database::Open(database.string());
      exported->Execute(c.statement, c.values);
    }
    drive_.Write("velmori.ini", "[Title]\r\nName=別の工場\r\n");
    seam_.Clear();
    EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
    ASSERT_EQ(seam_.texts().size(), 1u);
    const std::string notice = seam_.texts()[0];
    EXPECT_EQ(notice.rfind("展開できませんでした ｴﾗｰ番号  " + std::to_string(c.number) + ":", 0),
              0u)
        << notice;
    EXPECT_NE(notice.find(c.named), std::string::npos) << notice;
    EXPECT_EQ(master_rows(), before);
    EXPECT_EQ(Config(), config);
  }

  // A name of any length is quoted cut short: the refusal stays a line.
  const std::string huge(100000, 'k');
  fs::remove(database);
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  {
    auto exported = db::Database::Open(database.string());
    exported->Execute("ALTER TABLE M_UNIT ADD COLUMN " + db::QuoteName(huge) + " TEXT");
  }
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_LT(seam_.texts()[0].size(), 1000u) << seam_.texts()[0].size();
  EXPECT_NE(seam_.texts()[0].find("...\" (100000 bytes)"), std::string::npos);
  EXPECT_EQ(master_rows(), before);
}

// A stored query's text is SQL the programs run: an import keeps the
// installation's own, whatever the drive's file holds, on either engine.
TEST_P(SettingsTransferTest, AnImportKeepsTheInstallationsStoredQueries) {
  const auto queries = [&] {
    auto master = db::Place(Master()).Open(kMasterSchema, db::Access::kReadOnly);
    std::string text;
    for (const std::string& name : master->QueryDefNames()) {
      text += name + "=" + master->GetQueryDef(name).sql() + "\n";
    }
    return text;
  };
  const std::string before = queries();
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  {
    auto exported = db::Database::Open(Drive("Velmori.mdb").string());
    // Written past the layer, which would not store a query SQLite cannot run.
    exported->Execute("UPDATE [_QueryDefs] SET [SQL] = ? WHERE [Name] = 'M_UNITGET'",
                      {db::Value("SELECT version() AS [単位NO], '' AS [名称]")});
    exported->Execute(
        "INSERT INTO [_QueryDefs] ([Name], [SQL], [Parameters]) VALUES "
        "('Planted', 'SELECT 1', '')");
    // A query a program would run to write a file where the drive says.
    exported->Execute("UPDATE [_QueryDefs] SET [SQL] = ? WHERE [Name] = '日報情報ページ単位抽出'",
                      {db::Value("VACUUM INTO '" + plant_->Path("planted.mdb").string() + "'")});
    exported->Execute("DELETE FROM M_TAG WHERE TAG = 'B_FLOW'");
  }
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(Tags(Master()), 1);  // the rows were taken
  EXPECT_EQ(queries(), before);
}

// The export writes the drive's files as new files: a link the drive holds
// in their place, even one to the installation's data database, is
// replaced itself and leads the copy nowhere.
TEST_P(SettingsTransferTest, TheExportWritesThroughNoLink) {
  // On a server the installation has no data file: one of the account's
  // own stands in for it.
  const fs::path data = plant_->Path("LX_DataBase/LXData.mdb");
  if (!fs::exists(data)) {
    auto file = db::Database::Create(data.string());
    CreateDataSchema(*file);
    file->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (1, '2024/01/05', '12.5')");
  }
  const std::string data_bytes = plant_->Read("LX_DataBase/LXData.mdb");
  const std::string config = Config();
  fs::create_symlink(data, Drive("Velmori.mdb"));
  fs::create_symlink(plant_->Path("VELMORI.ini"), Drive("velmori.ini"));

  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(plant_->Read("LX_DataBase/LXData.mdb"), data_bytes);
  EXPECT_EQ(Config(), config);
  for (const char* name : {"Velmori.mdb", "velmori.ini"}) {
    EXPECT_FALSE(fs::is_symlink(Drive(name))) << name;
    EXPECT_EQ(Mode(Drive(name)), 0600u) << name;
  }
  EXPECT_EQ(Tags(Drive("Velmori.mdb").string()), 2);
  EXPECT_EQ(drive_.Read("velmori.ini"), config);
}

// Nothing in the installation changes unless both files of the drive can
// be read.
TEST_P(SettingsTransferTest, AnImportWithAMissingOrUnreadableSourceChangesNothing) {
  const std::string config = Config();
  const auto unchanged = [&] {
    EXPECT_EQ(Tags(Master()), 2);
    EXPECT_EQ(Config(), config);
  };

  EXPECT_FALSE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"展開するDBが存在しません"});
  unchanged();

  // A database without the configuration beside it.
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  {
    auto exported = db::Database::Open(Drive("Velmori.mdb").string());
    exported->Execute("DELETE FROM M_TAG");
  }
  fs::remove(Drive("velmori.ini"));
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("展開できませんでした ｴﾗｰ番号  76:", 0), 0u) << seam_.texts()[0];
  unchanged();

  // A file in the database's place that is no database.
  drive_.Write("velmori.ini", "[DB]\r\nName=\r\n");
  fs::remove(Drive("Velmori.mdb"));
  drive_.Write("Velmori.mdb", "not a database at all");
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("展開できませんでした ｴﾗｰ番号  3343:", 0), 0u)
      << seam_.texts()[0];
  unchanged();
}

// The import takes the drive's own files: a link on it leads elsewhere (a
// file of this account's the drive's owner could not read) and is none.
TEST_P(SettingsTransferTest, AnImportFollowsNoLinkOnTheDrive) {
  ASSERT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  test::TempFolder elsewhere("velmori-elsewhere");
  fs::rename(Drive("Velmori.mdb"), elsewhere.Path("Velmori.mdb"));
  {
    auto moved = db::Database::Open(elsewhere.Path("Velmori.mdb").string());
    moved->Execute("DELETE FROM M_TAG");
  }
  const std::string config = Config();
  fs::create_symlink(elsewhere.Path("Velmori.mdb"), Drive("Velmori.mdb"));
  seam_.Clear();
  EXPECT_FALSE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"展開するDBが存在しません"});
  seam_.Clear();
  EXPECT_FALSE(RestoreSettingsFromDrive(drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_NE(seam_.texts()[0].find("symbolic link"), std::string::npos) << seam_.texts()[0];
  EXPECT_EQ(Tags(Master()), 2);

  // The database on the drive, its configuration a link.
  fs::remove(Drive("Velmori.mdb"));
  fs::copy_file(elsewhere.Path("Velmori.mdb"), Drive("Velmori.mdb"));
  elsewhere.Write("velmori.ini", "[Title]\r\nName=別の工場\r\n");
  fs::remove(Drive("velmori.ini"));
  fs::create_symlink(elsewhere.Path("velmori.ini"), Drive("velmori.ini"));
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_NE(seam_.texts()[0].find("symbolic link"), std::string::npos) << seam_.texts()[0];
  EXPECT_EQ(Tags(Master()), 2);
  EXPECT_EQ(Config(), config);
}

TEST_P(SettingsTransferTest, ADriveThatIsNotThereIsTold) {
  const fs::path gone = drive_.Path("unmounted");
  EXPECT_FALSE(RunTransfer(session_, kFdImport, gone, seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("指定ドライブを確認して下さい ｴﾗｰ番号  76:", 0), 0u)
      << seam_.texts()[0];

  // The export tells its copy failed, and closes.
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdExport, gone, seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("コピーできませんでした ｴﾗｰ番号  76:", 0), 0u)
      << seam_.texts()[0];
  EXPECT_FALSE(fs::exists(gone));

  // No drive listed at all: nothing is written to the working folder.
  for (int16_t mode : {kFdExport, kFdImport}) {
    seam_.Clear();
    EXPECT_FALSE(RunTransfer(session_, mode, "", seam_));
    ASSERT_EQ(seam_.texts().size(), 1u);
    EXPECT_EQ(seam_.texts()[0].rfind("指定ドライブを確認して下さい ｴﾗｰ番号  76:", 0), 0u);
  }
  EXPECT_FALSE(fs::exists("Velmori.mdb"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsTransferTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
