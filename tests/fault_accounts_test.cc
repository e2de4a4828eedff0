// 集計 on an installation that others can reach: another account of the
// machine, and links planted where the programs keep their locks. No
// other account can stop the hourly run or read the configuration file
// (it holds the outside viewer's password), and no planted link makes a
// program make a file anywhere else. Whatever umask the programs run
// under, nothing they make may be written by another account.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/error_log.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"
#include "settings/launch.h"
#include "settings/settings_transfer.h"
#include "tests/fault_harness.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

using test::PlantFixture;
namespace fs = std::filesystem;

class AccountsFaultTest : public ::testing::Test {
 protected:
  AccountsFaultTest() : plant(VELMORI_BIN_DIR "/mkinstall") {
    tag = plant.AddTag({.name = "A"});
    std::map<std::string, std::map<int, double>> m;
    for (int minute = 540; minute < 780; ++minute) m["A"][minute] = 5;
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant.CloseDatabases();
  }

  int Run(const std::string& now) {
    return fault::WaitAtMost(fault::Start(plant.Path("集計"), now, "", plant.Path("output.txt")));
  }
  std::string Log() const { return Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT")); }
  std::optional<std::string> Hour(const std::string& field) {
    plant.ReopenDatabases();
    std::optional<std::string> cell = plant.Cell("D_DDAT", tag, "2024/1/5", field);
    plant.CloseDatabases();
    return cell;
  }

  PlantFixture plant;
  int64_t tag = 0;
};

// Another account tries what it could do to an installation folder open
// to all: hold 集計's lock (集計 would take itself for a second copy and
// skip its hour), hold the configuration writers' lock (every flag write
// would wait on it), read the configuration file.
TEST_F(AccountsFaultTest, AnotherAccountCanNeitherStopTheHourNorReadTheSettings) {
  if (geteuid() != 0) GTEST_SKIP() << "a second account needs the superuser";
  ASSERT_EQ(chmod(plant.folder().c_str(), 0755), 0);
  ASSERT_EQ(Run("2024/01/05 10:05:00"), 0);  // leaves the run folder and its locks

  const std::vector<fs::path> targets = {
      plant.Path("run/集計.lock"), plant.Path(".VELMORI.ini.lock"), plant.Path("VELMORI.ini")};
  for (const fs::path& p : targets) ASSERT_TRUE(fs::exists(p)) << p;
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(told[0]);
    // Per file: 'd' denied, 'h' held its lock, 'o' opened, 'x' could not
    // become the other account.
    std::string got(targets.size(), 'x');
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      for (size_t i = 0; i < targets.size(); ++i) {
        const int fd = open(targets[i].c_str(), O_RDONLY | O_CLOEXEC);
        got[i] = fd < 0                              ? (errno == EACCES ? 'd' : 'e')
                 : flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h'
                                                     : 'o';
      }
    }
    if (write(told[1], got.data(), got.size()) != static_cast<ssize_t>(got.size())) _exit(2);
    for (;;) pause();  // keeps whatever it got
  }
  ASSERT_GT(other, 0);
  close(told[1]);
  std::string got(targets.size(), '?');
  EXPECT_EQ(read(told[0], got.data(), got.size()), static_cast<ssize_t>(got.size()));
  close(told[0]);
  EXPECT_EQ(got, "ddd") << "d: denied, h: held the lock, o: opened, e: other error";

  EXPECT_EQ(Run("2024/01/05 11:05:00"), 0);
  kill(other, SIGKILL);
  fault::Wait(other);
  EXPECT_EQ(Hour("DATA_11"), "5.0");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(ProfileGetString(plant.Path("VELMORI.ini"), "SYUKEI", "FLG", ""), "0");
}

// Links where the programs keep their locks, pointing where no file
// should appear. The program makes nothing there: a lock it cannot take
// as its own fails the run, one of the configuration file costs the flag's
// writes; both are told in the log.
TEST_F(AccountsFaultTest, PlantedLinksAreNotFollowed) {
  fs::create_directories(plant.Path("elsewhere"));
  fs::create_directories(plant.Path("run"));
  fs::create_symlink(plant.Path("elsewhere/a"), plant.Path("run/集計.lock"));
  EXPECT_EQ(Run("2024/01/05 10:05:00"), 1);
  std::vector<std::string> lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  EXPECT_NE(lines[0].find("ﾒｲﾝDBの集計保存エラー発生"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("symbolic link"), std::string::npos) << lines[1];
  EXPECT_EQ(ProfileGetString(plant.Path("VELMORI.ini"), "SYUKEI", "FLG", ""), "0");
  fs::remove(plant.Path("run/集計.lock"));

  fs::remove(plant.Path(".VELMORI.ini.lock"));
  fs::create_symlink(plant.Path("elsewhere/b"), plant.Path(".VELMORI.ini.lock"));
  const std::string ini = plant.Read("VELMORI.ini");
  EXPECT_EQ(Run("2024/01/05 11:05:00"), 0);
  EXPECT_EQ(Hour("DATA_11"), "5.0");
  lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 4u) << Log();
  EXPECT_NE(lines[2].find("SYUKEI FLG書込みエラー発生   Value:1"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("SYUKEI FLG書込みエラー発生   Value:0"), std::string::npos) << lines[3];
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);

  EXPECT_TRUE(fs::is_empty(plant.Path("elsewhere")));
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// What of `folder` (its own mode too) another account may write: others
// nothing, the group only `group_writes`. Links are not followed.
std::vector<std::string> OpenToOthers(const fs::path& folder, const fs::path& group_writes = {}) {
  std::vector<std::string> found;
  const auto look = [&](const fs::path& p) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    const mode_t others = p == group_writes ? S_IWOTH : S_IWGRP | S_IWOTH;
    if ((st.st_mode & others) != 0 || (st.st_mode & (S_ISUID | S_ISGID)) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      found.push_back(p.string() + " " + mode);
    }
  };
  look(folder);
  for (const auto& e : fs::recursive_directory_iterator(folder)) look(e.path());
  return found;
}

class ModesUnderAnyUmaskTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  void TearDown() override {
    umask(umask_before_);
    SetProgramFolderForTest({});
  }
  const mode_t umask_before_ = umask(022);
};

// An installation made, run and exported under no umask at all and under
// the usual one: every batch program, a log, the reports' PDF and CSV
// files, the settings on a drive. Another account may write nothing of it;
// the engine's group the raw folder alone.
TEST_P(ModesUnderAnyUmaskTest, NothingTheProgramsMakeIsOpenToAnotherAccount) {
  for (const mode_t mask : {0u, 022u}) {
    SCOPED_TRACE(mask);
    umask(mask);
    PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", GetParam());
    const int64_t tag = plant.AddTag({.name = "A"});
    plant.master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)",
                           {tag});
    plant.master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (1)");
    std::map<std::string, std::map<int, double>> m;
    for (int minute = 0; minute < 1440; ++minute) m["A"][minute] = 5;
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant.SetConfig("Nippou", "Hour", "8");
    plant.SetConfig("Teiji", "Flg", "1");
    plant.SetConfig("File", "CsvOut", "1");
    plant.SetConfig("File", "Dir", "Export");
    plant.SetConfig("Printer", "Drv", "PDF/");
    fs::create_directory(plant.Path("PDF"));  // the engineer's, as the queue would be
    fs::permissions(plant.Path("PDF"), fs::perms::owner_all);
    plant.CloseDatabases();

    const struct {
      const char* program;
      const char* now;
    } runs[] = {{"集計", "2024/01/05 10:05:00"},
                {"fivecount", "2024/01/05 10:05:20"},
                {"halfcount", "2024/01/05 10:30:40"},
                {"snapcount", "2024/01/05 10:35:20"},
                {"autoprint", "2024/01/06 06:30:00"}};
    for (const auto& r : runs) {
      EXPECT_EQ(fault::WaitAtMost(fault::Start(plant.Path(r.program), r.now)), 0)
          << r.program << "\n"
          << plant.TodaysLogText();
    }
    EXPECT_FALSE(fs::is_empty(plant.Path("PDF")));
    EXPECT_FALSE(fs::is_empty(plant.Path("Export")));
    // A day's first log line makes the day's log, as any program's would.
    SetProgramFolderForTest(plant.folder());
    WriteErrorLog("a line", "", 0);
    SetProgramFolderForTest({});

    const test::TempFolder drive("velmori-drive");
    SettingsSession session;
    session.SetPaths(FormSettingsPaths(plant.on_server() ? plant.server()->uri() : std::string(),
                                       plant.folder()));
    ScriptedMessages seam;
    EXPECT_TRUE(RunTransfer(session, kFdExport, drive.folder(), seam));
    EXPECT_TRUE(fs::exists(drive.Path("Velmori.mdb")));

    EXPECT_EQ(OpenToOthers(plant.folder(), plant.Path("LX_RawData")), std::vector<std::string>{});
    EXPECT_EQ(OpenToOthers(drive.folder()), std::vector<std::string>{});
    // And each as the administrator's guide's table gives it.
    EXPECT_EQ(ModeOf(plant.Path("Export")), 0700u);
    for (const fs::path& folder : {plant.Path("PDF"), plant.Path("Export"), plant.Path("LXLOG"),
                                   plant.Path("LX_DataBase"), drive.folder()}) {
      for (const auto& e : fs::directory_iterator(folder)) {
        EXPECT_EQ(ModeOf(e.path()), 0600u) << e.path();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ModesUnderAnyUmaskTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
