// 集計 on an installation that others can reach: another account of the
// machine, and links planted where the programs keep their locks. No
// other account can stop the hourly run or read the configuration file
// (it holds the outside viewer's password), and no planted link makes a
// program make a file anywhere else.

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

#include "core/testing/plant_fixture.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "tests/fault_harness.h"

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

}  // namespace
}  // namespace velmori
