// The power-cut file system itself: what a cut takes back and what it
// keeps, on a folder with a few files.

#include "testsupport/power_cut.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/whole_file.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori::test {
namespace {

namespace fs = std::filesystem;

// Writes `bytes` at the end of the file, synced or not; false on failure.
bool Append(const fs::path& path, const std::string& bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (sync) ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fsync(fd), 0);
  ::close(fd);
}

VELMORI_TEST_NEEDS(PowerCutFsTest, kPowerCut);
class PowerCutFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where it cannot run the test fails: a silent pass would claim what
    // was never tried.
    const std::string unavailable = PowerCutUnavailable();
    ASSERT_EQ(unavailable, "");
    dir.Write("old.txt", "old");
    dir.Write("sub/kept.txt", "kept");
    mount = std::make_unique<PowerCutMount>(dir.folder());
  }

  // The cut, then the folder as the disk holds it.
  void CutAndUnmount(uint64_t seed = 0, bool keep_some = false) {
    const std::string what = mount->Cut(seed, keep_some);
    EXPECT_NE(what.find("failed=0"), std::string::npos) << what;
    mount->Unmount();
  }

  TempFolder dir{"velmori-powercut"};
  std::unique_ptr<PowerCutMount> mount;
};

TEST_F(PowerCutFsTest, LosesUnsyncedWritesAndKeepsSyncedOnes) {
  ASSERT_TRUE(Append(dir.Path("old.txt"), "+synced", true));
  ASSERT_TRUE(Append(dir.Path("old.txt"), "+lost", false));
  ASSERT_TRUE(Append(dir.Path("sub/kept.txt"), "+lost", false));
  // A shrinking write that was not synced: the bytes it cut off come back.
  ASSERT_EQ(::truncate(dir.Path("sub/kept.txt").c_str(), 1), 0);
  EXPECT_EQ(dir.Read("old.txt"), "old+synced+lost");
  CutAndUnmount();
  EXPECT_EQ(dir.Read("old.txt"), "old+synced");
  EXPECT_EQ(dir.Read("sub/kept.txt"), "kept");
}

TEST_F(PowerCutFsTest, LosesNamesTheirFolderNeverSynced) {
  // Renamed over, made, removed: none of it synced in its folder.
  ASSERT_TRUE(Append(dir.Path("new.tmp"), "new", true));
  ASSERT_EQ(::rename(dir.Path("new.tmp").c_str(), dir.Path("old.txt").c_str()), 0);
  ASSERT_TRUE(Append(dir.Path("sub/made.txt"), "made", true));
  ASSERT_EQ(::unlink(dir.Path("sub/kept.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
  CutAndUnmount();
  EXPECT_EQ(dir.Read("old.txt"), "old");
  EXPECT_FALSE(fs::exists(dir.Path("new.tmp")));
  EXPECT_FALSE(fs::exists(dir.Path("sub/made.txt")));
  EXPECT_EQ(dir.Read("sub/kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(dir.Path("folder")));
  EXPECT_FALSE(fs::exists(dir.Path(".powercut-spare")));
}

// A sync keeps the names of its own folder only: not its subfolders',
// nor the other end of a move; a folder lost takes what was written into
// it along.
TEST_F(PowerCutFsTest, ASyncKeepsTheNamesOfItsOwnFolderOnly) {
  ASSERT_TRUE(Append(dir.Path("sub/unsynced.txt"), "x", true));
  ASSERT_EQ(::mkdir(dir.Path("kept").c_str(), 0755), 0);
  SyncFolder(dir.folder());  // keeps "kept", not a name in "sub"
  ASSERT_TRUE(Append(dir.Path("kept/file"), "x", true));
  ASSERT_EQ(::rename(dir.Path("old.txt").c_str(), dir.Path("kept/moved.txt").c_str()), 0);
  SyncFolder(dir.Path("kept"));  // the move changed the top folder too
  ASSERT_EQ(::mkdir(dir.Path("lost").c_str(), 0755), 0);
  ASSERT_TRUE(Append(dir.Path("lost/file"), "x", true));
  SyncFolder(dir.Path("lost"));  // the folder that holds "lost" is never synced
  CutAndUnmount();
  EXPECT_EQ(dir.Read("kept/file"), "x");
  EXPECT_FALSE(fs::exists(dir.Path("kept/moved.txt")));
  EXPECT_EQ(dir.Read("old.txt"), "old");
  EXPECT_FALSE(fs::exists(dir.Path("sub/unsynced.txt")));
  EXPECT_FALSE(fs::exists(dir.Path("lost")));
}

TEST_F(PowerCutFsTest, KeepsAFileReplacedWholeWithItsFolderSynced) {
  ASSERT_EQ(WriteFileWhole(dir.Path("old.txt"), "new"), 0);
  ASSERT_TRUE(Append(dir.Path("sub/made.txt"), "made", true));
  SyncFolder(dir.Path("sub"));
  CutAndUnmount();
  EXPECT_EQ(dir.Read("old.txt"), "new");
  EXPECT_EQ(dir.Read("sub/made.txt"), "made");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.folder())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"old.txt", "sub"}));
}

TEST_F(PowerCutFsTest, FreezesAfterTheChosenChange) {
  const uint64_t before = mount->Changes();
  mount->FreezeAfter(before + 2);
  ASSERT_TRUE(Append(dir.Path("old.txt"), "1", false));  // one write
  EXPECT_FALSE(mount->Frozen());
  ASSERT_TRUE(Append(dir.Path("old.txt"), "2", false));
  EXPECT_TRUE(mount->Frozen(std::chrono::seconds(10)));
  const int fd = ::open(dir.Path("old.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "3", 1), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_NE(::fsync(fd), 0);
  ::close(fd);
  EXPECT_EQ(mount->Changes(), before + 2);
  CutAndUnmount();
  EXPECT_EQ(dir.Read("old.txt"), "old");
}

VELMORI_TEST_NEEDS(PowerCutFsReplayTest, kPowerCut);
// With some unsynced writes kept, each sector they touched holds its
// synced bytes or its latest ones, whatever the order of the writes (one
// write over three sectors comes back torn), and the file its synced size
// or its latest; the same seed keeps the same.
TEST(PowerCutFsReplayTest, KeepsAnySetOfTheTouchedSectorsDrawnFromTheSeed) {
  ASSERT_EQ(PowerCutUnavailable(), "");
  constexpr size_t kSector = 512;
  const std::string old(3 * kSector, 'o');
  const auto cut = [&](uint64_t seed) {
    TempFolder dir("velmori-powercut");
    dir.Write("f", old);
    {
      PowerCutMount mount(dir.folder());
      const int fd = ::open(dir.Path("f").c_str(), O_WRONLY);
      EXPECT_EQ(::pwrite(fd, std::string(3 * kSector, 'n').data(), 3 * kSector, 0),
                static_cast<ssize_t>(3 * kSector));
      EXPECT_EQ(::pwrite(fd, std::string(100, 'x').data(), 100, 3 * kSector), 100);
      ::close(fd);
      EXPECT_NE(mount.Cut(seed, true).find("failed=0"), std::string::npos);
    }
    return dir.Read("f");
  };
  std::set<std::string> seen;
  bool torn = false;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    const std::string kept = cut(seed);
    EXPECT_EQ(cut(seed), kept);
    // One letter a sector, the tail as "x", "0" (zeros) or "" (cut off).
    std::string sectors;
    for (size_t at = 0; at < 3 * kSector; at += kSector) {
      const std::string sector = kept.substr(at, kSector);
      EXPECT_TRUE(sector == std::string(kSector, 'o') || sector == std::string(kSector, 'n'));
      sectors += sector[0];
    }
    const std::string tail = kept.substr(std::min(kept.size(), 3 * kSector));
    EXPECT_TRUE(tail.empty() || tail == std::string(100, 'x') || tail == std::string(100, '\0'));
    sectors += tail.empty() ? "" : tail[0] == 'x' ? "x" : "0";
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + sectors);
    torn = torn || sectors.starts_with("on") || sectors.starts_with("no");
    seen.insert(sectors);
  }
  EXPECT_TRUE(torn);
  EXPECT_GT(seen.size(), 3u);  // the seed does choose
}

VELMORI_TEST_NEEDS(PowerCutFsEndTest, kPowerCut);
// A test that dies however it dies takes its mount along: the file system
// is told by the death of the process that started it.
TEST(PowerCutFsEndTest, TheMountGoesWithTheProcessThatMadeIt) {
  ASSERT_EQ(PowerCutUnavailable(), "");
  TempFolder dir("velmori-powercut");
  const auto device = [&] {
    struct stat st;
    return ::stat(dir.folder().c_str(), &st) == 0 ? st.st_dev : 0;
  };
  const dev_t own = device();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t test = ::fork();
  if (test == 0) {
    PowerCutMount mount(dir.folder());
    (void)!::write(ready[1], "m", 1);
    ::pause();
    ::_exit(0);
  }
  char m = 0;
  ASSERT_EQ(::read(ready[0], &m, 1), 1);
  EXPECT_NE(device(), own);
  ::kill(test, SIGKILL);
  ::waitpid(test, nullptr, 0);
  EXPECT_TRUE(WaitUntil([&] { return device() == own; }));
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace velmori::test
