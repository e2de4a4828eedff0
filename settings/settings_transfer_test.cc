#include "settings/settings_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "platform/db.h"
#include "platform/scripted_messages.h"
#include "settings/launch.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

int64_t Tags(const fs::path& master) {
  auto db = db::Database::OpenReadOnly(master.string());
  return db->OpenRecordset("SELECT count(*) AS n FROM M_TAG", db::RecordsetType::kSnapshot)
      ->Field("n")
      .AsInteger();
}

ino_t Inode(const fs::path& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_ino;
}

class SettingsTransferTest : public ::testing::Test {
 protected:
  SettingsTransferTest() {
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    plant_.AddTag({.name = "A_FLOW"});
    plant_.AddTag({.name = "B_FLOW"});
    plant_.CloseDatabases();
    plant_.SetConfig("Title", "Name", "本社工場");
  }

  fs::path Master() const { return plant_.Path("LX_DataBase/Velmori.mdb"); }
  std::string Config() const { return plant_.Read("VELMORI.ini"); }
  fs::path Drive(const std::string& name) const { return drive_.Path(name); }

  test::PlantFixture plant_;
  test::TempFolder drive_{"velmori-drive"};  // a drive's mount point
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(SettingsTransferTest, DirectionAndTheDatabaseCheck) {
  EXPECT_STREQ(TransferDirectionText(kFdExport), "ＤＢ－＞指定ドライブ");
  EXPECT_STREQ(TransferDirectionText(kFdImport), "指定ドライブ－＞ＤＢ");
  EXPECT_TRUE(CheckTransferDatabase(session_, seam_));
  EXPECT_TRUE(seam_.asked().empty());
  fs::remove(Master());
  EXPECT_FALSE(CheckTransferDatabase(session_, seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"ＤＢが存在しません"});
}

TEST_F(SettingsTransferTest, ExportThenImportRoundTrip) {
  drive_.Write("Velmori.mdb", "an older export, not even a database");
  drive_.Write("velmori.ini", "[Old]\r\n");
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(Tags(Drive("Velmori.mdb")), 2);
  const std::string exported = Config();
  EXPECT_EQ(drive_.Read("velmori.ini"), exported);

  // The installation changes; the import brings the exported state back.
  {
    auto master = db::Database::Open(Master().string());
    master->Execute("DELETE FROM M_TAG");
  }
  plant_.SetConfig("Title", "Name", "別の名前");
  const ino_t inode = Inode(Master());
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
  EXPECT_EQ(Inode(Master()), inode);
}

TEST_F(SettingsTransferTest, AClientExportsTheServersMasterAndImportsIntoItsOwn) {
  fs::create_directories(plant_.Path("server"));
  fs::copy_file(Master(), plant_.Path("server/Velmori.mdb"));
  {
    auto server = db::Database::Open(plant_.Path("server/Velmori.mdb").string());
    server->Execute("DELETE FROM M_TAG WHERE TAG = 'B_FLOW'");
  }
  session_.SetPaths(FormSettingsPaths(plant_.Path("server/Velmori.mdb").string(), plant_.folder()));
  EXPECT_TRUE(RunTransfer(session_, kFdExport, drive_.folder(), seam_));
  EXPECT_EQ(Tags(Drive("Velmori.mdb")), 1);
  EXPECT_TRUE(RunTransfer(session_, kFdImport, drive_.folder(), seam_));
  EXPECT_EQ(Tags(Master()), 1);  // the local one
  EXPECT_EQ(Tags(plant_.Path("server/Velmori.mdb")), 1);
  EXPECT_TRUE(seam_.asked().empty());
}

// Nothing in the installation changes unless both files of the drive can
// be read.
TEST_F(SettingsTransferTest, AnImportWithAMissingOrUnreadableSourceChangesNothing) {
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
  EXPECT_EQ(seam_.texts()[0].rfind("展開できませんでした ｴﾗｰ番号  3343:", 0), 0u) << seam_.texts()[0];
  unchanged();
}

TEST_F(SettingsTransferTest, ADriveThatIsNotThereIsTold) {
  const fs::path gone = drive_.Path("unmounted");
  EXPECT_FALSE(RunTransfer(session_, kFdImport, gone, seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("指定ドライブを確認して下さい ｴﾗｰ番号  76:", 0), 0u)
      << seam_.texts()[0];

  // The export tells its copy failed, and closes.
  seam_.Clear();
  EXPECT_TRUE(RunTransfer(session_, kFdExport, gone, seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("コピーできませんでした ｴﾗｰ番号  76:", 0), 0u) << seam_.texts()[0];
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

}  // namespace
}  // namespace velmori
