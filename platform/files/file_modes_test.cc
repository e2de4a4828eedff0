#include "platform/files/file_modes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/whole_file.h"
#include "testsupport/power_cut.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

class FileModesTest : public ::testing::Test {
 protected:
  FileModesTest() : old_umask_(umask(0)) {}
  ~FileModesTest() override { umask(old_umask_); }

  mode_t old_umask_;
  test::TempFolder temp_{"velmori-file-modes"};
  const fs::path root_ = temp_.folder();
};

// Folders get the mode asked for, whatever the umask; those already there
// keep theirs.
TEST_F(FileModesTest, FoldersTakeTheirModeNotTheUmasks) {
  fs::create_directory(root_ / "there");
  fs::permissions(root_ / "there", fs::perms(0755));
  for (const mode_t mask : {0u, 022u, 0777u}) {
    SCOPED_TRACE(mask);
    umask(mask);
    fs::remove_all(root_ / "there" / "a");
    std::vector<fs::path> made;
    ASSERT_EQ(MakeFolders(root_ / "there" / "a" / "b", kRawFolderMode, &made), 0);
    EXPECT_EQ(made, (std::vector<fs::path>{root_ / "there" / "a", root_ / "there" / "a" / "b"}));
    EXPECT_EQ(ModeOf(root_ / "there" / "a"), kRawFolderMode);
    EXPECT_EQ(ModeOf(root_ / "there" / "a" / "b"), kRawFolderMode);
    EXPECT_EQ(ModeOf(root_ / "there"), 0755u);
    EXPECT_EQ(MakeFolders(root_ / "there" / "a" / "b"), 0);
    EXPECT_EQ(ModeOf(root_ / "there" / "a" / "b"), kRawFolderMode);
  }
  std::ofstream(root_ / "file") << "x";
  EXPECT_EQ(MakeFolders(root_ / "file" / "a"), ENOTDIR);
}

VELMORI_TEST_NEEDS(FileModesPowerCutTest, kPowerCut);
// A chain of new folders stands after a power cut once the file written
// into the innermost was placed: every folder's own parent was synced.
TEST(FileModesPowerCutTest, FoldersMadeSurviveAPowerCut) {
  ASSERT_EQ(test::PowerCutUnavailable(), "");
  test::TempFolder temp("velmori-file-modes");
  const fs::path chain = temp.folder() / "a" / "b" / "c";
  const fs::path one = temp.folder() / "one";
  {
    test::PowerCutMount disk(temp.folder());
    ASSERT_EQ(MakeFolders(chain), 0);
    ASSERT_EQ(WriteFileWhole(chain / "file", "chain"), 0);
    ASSERT_EQ(MakeOneFolder(one), 0);
    ASSERT_EQ(WriteFileWhole(one / "file", "one"), 0);
    EXPECT_EQ(MakeOneFolder(one), EEXIST);
    const std::string cut = disk.Cut(0, false);
    EXPECT_NE(cut.find("failed=0"), std::string::npos) << cut;
  }
  EXPECT_EQ(temp.Read("a/b/c/file"), "chain");
  EXPECT_EQ(temp.Read("one/file"), "one");
}

// A copy carries no power: a set-user-id program, a file open to all and an
// owner-only one are copied with the mode of their kind, and no link at the
// target is followed.
TEST_F(FileModesTest, ACopyTakesTheModeOfItsKind) {
  const struct {
    mode_t original;
    mode_t copy;
  } cases[] = {{04755, 0700}, {02711, 0700}, {0777, 0700}, {0666, 0600}, {0400, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original);
    fs::remove(root_ / "from");
    fs::remove(root_ / "to");
    std::ofstream(root_ / "from") << std::string(100000, 'p');
    ASSERT_EQ(chmod((root_ / "from").c_str(), c.original), 0);
    ASSERT_EQ(CopyFileAs(root_ / "from", root_ / "to", CopyModeOf(c.original)), 0);
    EXPECT_EQ(ModeOf(root_ / "to"), c.copy);
    EXPECT_EQ(fs::file_size(root_ / "to"), 100000u);
  }
  fs::create_symlink(root_ / "elsewhere", root_ / "link");
  EXPECT_EQ(CopyFileAs(root_ / "from", root_ / "link", kOwnFileMode), EEXIST);
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
  EXPECT_EQ(CopyFileAs(root_, root_ / "folder-copy", kOwnFileMode), EINVAL);
  EXPECT_FALSE(fs::exists(root_ / "folder-copy"));
}

}  // namespace
}  // namespace velmori
