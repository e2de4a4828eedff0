// Runs the built mkinstall tool on temporary folders and looks at what it
// leaves there.

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config_keys.h"
#include "core/schema.h"
#include "platform/db/db.h"
#include "platform/profile.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

struct FileState {
  fs::file_time_type mtime;
  std::string content;
  friend bool operator==(const FileState&, const FileState&) = default;
};

class MkinstallTest : public ::testing::Test {
 protected:
  // Exit code of `mkinstall folder`; its standard error goes to err_.
  int Run(const fs::path& folder, const fs::path& program = VELMORI_BIN_DIR "/mkinstall") {
    const std::string cmd = "'" + program.string() + "' '" + folder.string() + "' >'" +
                            (root_ / "out.txt").string() + "' 2>'" + (root_ / "err.txt").string() +
                            "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(root_ / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    err_ = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::map<std::string, FileState> Snapshot(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      FileState s{e.last_write_time(), ""};
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        s.content = ss.str();
      }
      files[e.path().string()] = s;
    }
    return files;
  }

  test::TempFolder temp_{"mkinstall_test"};
  const fs::path root_ = temp_.folder();
  std::string err_;
};

TEST_F(MkinstallTest, MakesAWorkingInstallation) {
  // A missing folder (with a missing parent) is made; an empty one is used.
  fs::create_directory(root_ / "empty");
  for (const fs::path& folder : {root_ / "new" / "plant", root_ / "empty"}) {
    SCOPED_TRACE(folder.string());
    ASSERT_EQ(Run(folder), 0) << err_;

    for (const char* sub : {"LX_DataBase", "LX_RawData", "LXLOG", "LX_Format"}) {
      EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    }
    const fs::path tool = folder / "mkinstall";
    ASSERT_TRUE(fs::is_regular_file(tool));
    EXPECT_EQ(fs::status(tool).permissions(),
              fs::status(VELMORI_BIN_DIR "/mkinstall").permissions());

    auto master = db::Database::Open((folder / "LX_DataBase" / "Velmori.mdb").string());
    for (const std::string& t : MasterTableNames()) EXPECT_TRUE(master->TableExists(t)) << t;
    EXPECT_EQ(master->QueryDefNames().size(), MasterQueryNames().size());
    auto unit = master->OpenRecordset("SELECT * FROM M_UNIT WHERE 単位NO = 1",
                                      db::RecordsetType::kSnapshot);
    EXPECT_EQ(unit->RecordCount(), 1);
    unit->Close();
    master->Close();

    auto data = db::Database::Open((folder / "LX_DataBase" / "LXData.mdb").string());
    for (const std::string& t : DataTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
    for (const std::string& t : IntervalTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
    data->Close();

    // Every key of the catalogue that a new installation holds is written
    // with its first value; every numeric key a batch program reads holds
    // a number. The installation starts with printing and export off, as
    // a server.
    const std::string ini = (folder / "VELMORI.ini").string();
    int numeric = 0;
    for (const ConfigKey* k : ConfigKeys()) {
      const std::string name = std::string(k->section) + " " + std::string(k->key);
      const std::string v = ProfileGetString(ini, k->section, k->key, "?");
      if (k->initial == nullptr) {
        EXPECT_EQ(v, "?") << name;
        continue;
      }
      EXPECT_EQ(v, k->initial_in_folder ? (folder / k->initial).string() : k->initial) << name;
      if (k->when_missing != nullptr) continue;
      ++numeric;
      EXPECT_FALSE(v.empty()) << name;
      EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << name;
    }
    EXPECT_EQ(numeric, 15);
    EXPECT_EQ(ProfileGetString(ini, "SERVER", "FLG", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "DB", "Name", "?"), "");
    EXPECT_EQ(ProfileGetString(ini, "Teiji", "Flg", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "File", "CsvOut", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "printer", "Drv", "?"), "");
    // It holds the outside viewer's password: its owner's only.
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(MkinstallTest, RefusesAFolderThatHoldsAnInstallation) {
  const fs::path folder = root_ / "plant";
  ASSERT_EQ(Run(folder), 0) << err_;
  const auto before = Snapshot(folder);

  EXPECT_EQ(Run(folder), 1);
  EXPECT_NE(err_.find("VELMORI.ini"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Velmori.mdb"), std::string::npos) << err_;
  EXPECT_TRUE(Snapshot(folder) == before);
}

TEST_F(MkinstallTest, RefusesALoneMasterDatabase) {
  const fs::path folder = root_ / "plant";
  fs::create_directories(folder / "LX_DataBase");
  std::ofstream(folder / "LX_DataBase" / "Velmori.mdb") << "x";
  const auto before = Snapshot(folder);

  EXPECT_EQ(Run(folder), 1);
  EXPECT_NE(err_.find("Velmori.mdb"), std::string::npos) << err_;
  EXPECT_TRUE(Snapshot(folder) == before);
}

TEST_F(MkinstallTest, WantsOneFolder) { EXPECT_EQ(Run(""), 2); }

TEST_F(MkinstallTest, AFolderNameTheFileSystemRefusesIsToldNotThrown) {
  // A name longer than a file system allows fails the first look at it.
  const fs::path folder = root_ / std::string(300, 'p');
  EXPECT_EQ(Run(folder), 1);
  EXPECT_EQ(err_.rfind("mkinstall: cannot look at " + folder.string() + ": ", 0), 0u) << err_;
  EXPECT_NE(err_.find("; nothing was changed\n"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(root_ / "new"));
}

TEST_F(MkinstallTest, AFailurePartWayIsToldAndWhatWasMadeTakenBack) {
  // A copy of the program without the layouts beside it fails after it
  // has made the folders.
  const fs::path lone = root_ / "lone";
  fs::create_directory(lone);
  fs::copy_file(VELMORI_BIN_DIR "/mkinstall", lone / "mkinstall");
  const fs::path folder = root_ / "new" / "plant";
  EXPECT_EQ(Run(folder, lone / "mkinstall"), 1);
  EXPECT_EQ(err_, "mkinstall: failed (53 mkinstall): no report layouts (*.fed) in " +
                      (lone / "LX_Format").string() + "\n");
  EXPECT_FALSE(fs::exists(root_ / "new"));

  // A failure of the file system is told by what it says.
  std::ofstream(root_ / "a-file") << "x";
  EXPECT_EQ(Run(root_ / "a-file" / "plant"), 1);
  EXPECT_EQ(err_.rfind("mkinstall: failed: ", 0), 0u) << err_;
}

}  // namespace
}  // namespace velmori
