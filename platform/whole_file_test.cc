/*
 * Tests WriteFileWhole and WholeFile in a fresh folder for each test, with the umask set to 022
 * while the test runs. The checks cover exact content, that only the target remains, the modes and
 * owners of new and replaced files, failures that leave the target untouched, removal of an
 * abandoned file, and Place refusing an existing name.
 */
#include "platform/whole_file.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "whole_file_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern holds the created folder's path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // A fixed umask makes the expected modes independent of the environment. The previous value is
    // restored in TearDown.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    fs::remove_all(folder_);
  }

  fs::path Path(const std::string& name) const { return folder_ / name; }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Binary mode and istreambuf_iterator keep "\r\n", "\0" and every other byte exactly.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Store(const fs::path& file, const std::string& bytes, mode_t mode) {
    std::ofstream(file, std::ios::binary) << bytes;
    // chmod after writing sets the exact mode, whatever the umask.
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
  }
  static mode_t Mode(const fs::path& file) {
    struct stat st;
    // 07777 keeps the permission and special bits and drops the file type; a failed stat gives 0.
    return stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // What the folder holds, sorted: a temporary file left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  mode_t old_umask_ = 0;
};

TEST_F(WholeFileTest, WritesEveryByteAndLeavesOnlyTheTarget) {
  // The s suffix keeps the embedded "\0" and the bytes after it in the string.
  const std::string bytes = "\x93\xfa\x95\xf1\r\n\0\xff"s + std::string(100000, 'x');
  ASSERT_EQ(WriteFileWhole(Path("out.csv"), bytes), 0);
  EXPECT_TRUE(Read(Path("out.csv")) == bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

  // A shorter file replaces a longer one whole.
  ASSERT_EQ(WriteFileWhole(Path("out.csv"), "new\r\n"), 0);
  EXPECT_EQ(Read(Path("out.csv")), "new\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

  ASSERT_EQ(WriteFileWhole(Path("empty"), ""), 0);
  EXPECT_TRUE(fs::exists(Path("empty")));
  EXPECT_EQ(fs::file_size(Path("empty")), 0u);
}

// A new file is as readable as any other file the process makes; one that
// replaces another keeps that one's mode, whatever the umask.
TEST_F(WholeFileTest, ANewFileFollowsTheUmaskAReplacedOneKeepsItsMode) {
  ASSERT_EQ(WriteFileWhole(Path("new"), "1"), 0);
  // Under umask 022 a new file comes out 0644, and under 027 it comes out 0640.
  EXPECT_EQ(Mode(Path("new")), 0644u);
  umask(027);
  ASSERT_EQ(WriteFileWhole(Path("private"), "1"), 0);
  EXPECT_EQ(Mode(Path("private")), 0640u);

  for (const mode_t mode : {0600u, 0664u, 0640u, 0604u}) {
    SCOPED_TRACE(mode);
    Store(Path("kept"), "old", mode);
    // The umask is chosen so that it alone could not produce the expected mode: 0 would give 0666
    // instead of 0600, and 077 would give 0600 instead of the others.
    umask(mode == 0600u ? 0 : 077);
    ASSERT_EQ(WriteFileWhole(Path("kept"), "new"), 0);
    EXPECT_EQ(Mode(Path("kept")), mode);
    EXPECT_EQ(Read(Path("kept")), "new");
  }
}

TEST_F(WholeFileTest, AReplacedFileKeepsItsOwnerWhereTheProcessMayGiveFilesAway) {
  // Only the superuser may hand a file to ids other than its own, so the check is skipped
  // otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  Store(Path("owned"), "old", 0640);
  ASSERT_EQ(chown(Path("owned").c_str(), 4321, 4322), 0);
  ASSERT_EQ(WriteFileWhole(Path("owned"), "new"), 0);
  struct stat st;
  ASSERT_EQ(stat(Path("owned").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A refused or failed write leaves the target as it was and no temporary
// file behind.
TEST_F(WholeFileTest, AFailureLeavesTheTargetAndNoTemporaryFile) {
  Store(Path("read-only"), "old", 0444);
  // The existing 0444 file must stay as it was, in both content and mode.
  EXPECT_EQ(WriteFileWhole(Path("read-only"), "new"), EACCES);
  EXPECT_EQ(Read(Path("read-only")), "old");
  EXPECT_EQ(Mode(Path("read-only")), 0444u);

  fs::create_directory(Path("folder"));
  EXPECT_EQ(WriteFileWhole(Path("folder"), "new"), EISDIR);
  EXPECT_TRUE(fs::is_directory(Path("folder")));

  EXPECT_EQ(WriteFileWhole(Path("missing/out"), "new"), ENOENT);

  // A write that fails half-way: the file size limit stops it.
  Store(Path("big"), "old", 0644);
  struct rlimit old_limit, limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  limit = old_limit;
  // A 4096-byte limit stops the 10000-byte write part-way. SIGXFSZ is ignored so the write fails
  // with EFBIG instead of ending the process.
  limit.rlim_cur = 4096;
  const sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int e = WriteFileWhole(Path("big"), std::string(10000, 'n'));
  // The limit and handler are restored right after the call, before any expectation is checked.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(e, EFBIG);
  EXPECT_EQ(Read(Path("big")), "old");

  // Only files the test made itself remain: no temporary file and nothing from the failed writes.
  EXPECT_EQ(Names(), (std::vector<std::string>{"big", "folder", "read-only"}));
}

TEST_F(WholeFileTest, AFileNeverPlacedIsRemoved) {
  {
    WholeFile file;
    ASSERT_EQ(file.Create(Path("out")), 0);
    ASSERT_EQ(file.Write("abandoned"), 0);
    ASSERT_EQ(Names().size(), 1u);
    // The file being written has a name starting with '.'.
    EXPECT_EQ(Names()[0].front(), '.');  // hidden while it is being written
  }
  // Leaving scope without Place removes the file.
  EXPECT_TRUE(Names().empty());
}

TEST_F(WholeFileTest, PlacingNeverReplacesAnotherFile) {
  Store(Path("job_1.pdf"), "earlier job", 0644);
  WholeFile file;
  ASSERT_EQ(file.Create(Path("job.pdf")), 0);
  ASSERT_EQ(file.Write("%PDF"), 0);
  // The refused Place leaves the WholeFile usable, so the next name succeeds; the 0644 mode comes
  // from the 022 umask.
  EXPECT_EQ(file.Place(Path("job_1.pdf")), EEXIST);
  EXPECT_EQ(file.Place(Path("job_2.pdf")), 0);
  EXPECT_EQ(Read(Path("job_1.pdf")), "earlier job");
  EXPECT_EQ(Read(Path("job_2.pdf")), "%PDF");
  EXPECT_EQ(Mode(Path("job_2.pdf")), 0644u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"job_1.pdf", "job_2.pdf"}));
}

}  // namespace
}  // namespace velmori
