#include "platform/files/whole_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class WholeFileTest : public ::testing::Test {
 protected:
  WholeFileTest() : old_umask_(umask(022)) {}
  ~WholeFileTest() override { umask(old_umask_); }

  fs::path Path(const std::string& name) const { return temp_.Path(name); }
  std::string Read(const std::string& name) const { return temp_.Read(name); }
  void Store(const std::string& name, const std::string& bytes, mode_t mode) const {
    temp_.Write(name, bytes);
    ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
  }
  mode_t Mode(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // What the folder holds, sorted: a temporary file left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp_.folder())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  mode_t old_umask_;
  test::TempFolder temp_{"velmori-whole-file"};
};

TEST_F(WholeFileTest, WritesEveryByteAndLeavesOnlyTheTarget) {
  const std::string bytes = "\x93\xfa\x95\xf1\r\n\0\xff"s + std::string(100000, 'x');
  ASSERT_EQ(WriteFileWhole(Path("out.csv"), bytes), 0);
  EXPECT_TRUE(Read("out.csv") == bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

  // A shorter file replaces a longer one whole.
  ASSERT_EQ(WriteFileWhole(Path("out.csv"), "new\r\n"), 0);
  EXPECT_EQ(Read("out.csv"), "new\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

  ASSERT_EQ(WriteFileWhole(Path("empty"), ""), 0);
  EXPECT_TRUE(fs::exists(Path("empty")));
  EXPECT_EQ(fs::file_size(Path("empty")), 0u);
}

// A new file gets its mode from the program, whatever the umask; one that
// replaces another keeps that one's mode.
TEST_F(WholeFileTest, ANewFileTakesTheProgramsModeAReplacedOneKeepsItsOwn) {
  for (const mode_t mask : {0u, 022u, 0277u}) {
    SCOPED_TRACE(mask);
    umask(mask);
    fs::remove(Path("new"));
    ASSERT_EQ(WriteFileWhole(Path("new"), "1"), 0);
    EXPECT_EQ(Mode("new"), 0600u);
  }

  for (const mode_t mode : {0600u, 0664u, 0640u, 0604u}) {
    SCOPED_TRACE(mode);
    Store("kept", "old", mode);
    umask(mode == 0600u ? 0 : 077);
    ASSERT_EQ(WriteFileWhole(Path("kept"), "new"), 0);
    EXPECT_EQ(Mode("kept"), mode);
    EXPECT_EQ(Read("kept"), "new");
  }
}

// A file that holds a secret is made owner-only, and no moment of its
// writing lets another account read it.
TEST_F(WholeFileTest, AnOwnerOnlyFileIsNeverOpenToOthers) {
  WholeFile file;
  ASSERT_EQ(file.Create(Path("secret.ini"), 0600), 0);
  ASSERT_EQ(file.Write("password"), 0);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(Mode(names[0]), 0600u) << names[0];
  ASSERT_EQ(file.Replace(Path("secret.ini")), 0);
  EXPECT_EQ(Mode("secret.ini"), 0600u);

  // One that exists keeps the mode it was given.
  ASSERT_EQ(chmod(Path("secret.ini").c_str(), 0640), 0);
  ASSERT_EQ(WriteFileWhole(Path("secret.ini"), "new", 0600), 0);
  EXPECT_EQ(Mode("secret.ini"), 0640u);

  // A copy that inherits nothing is owner-only over a file of any mode.
  ASSERT_EQ(chmod(Path("secret.ini").c_str(), 0644), 0);
  ASSERT_EQ(WriteFileWhole(Path("secret.ini"), "copy", 0600, WholeFile::Inherit::kNothing), 0);
  EXPECT_EQ(Mode("secret.ini"), 0600u);
  EXPECT_EQ(Read("secret.ini"), "copy");
  // It is refused where the file is read-only all the same.
  ASSERT_EQ(chmod(Path("secret.ini").c_str(), 0444), 0);
  EXPECT_EQ(WriteFileWhole(Path("secret.ini"), "again", 0600, WholeFile::Inherit::kNothing),
            EACCES);
  EXPECT_EQ(Read("secret.ini"), "copy");
}

TEST_F(WholeFileTest, AReplacedFileKeepsItsOwnerWhereTheProcessMayGiveFilesAway) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  Store("owned", "old", 0640);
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
  Store("read-only", "old", 0444);
  EXPECT_EQ(WriteFileWhole(Path("read-only"), "new"), EACCES);
  EXPECT_EQ(Read("read-only"), "old");
  EXPECT_EQ(Mode("read-only"), 0444u);

  fs::create_directory(Path("folder"));
  EXPECT_EQ(WriteFileWhole(Path("folder"), "new"), EISDIR);
  EXPECT_TRUE(fs::is_directory(Path("folder")));

  EXPECT_EQ(WriteFileWhole(Path("missing/out"), "new"), ENOENT);

  // A write that fails half-way: the file size limit stops it.
  Store("big", "old", 0644);
  struct rlimit old_limit, limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  limit = old_limit;
  limit.rlim_cur = 4096;
  const sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int e = WriteFileWhole(Path("big"), std::string(10000, 'n'));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(e, EFBIG);
  EXPECT_EQ(Read("big"), "old");

  EXPECT_EQ(Names(), (std::vector<std::string>{"big", "folder", "read-only"}));
}

TEST_F(WholeFileTest, AFileNeverPlacedIsRemoved) {
  {
    WholeFile file;
    ASSERT_EQ(file.Create(Path("out")), 0);
    ASSERT_EQ(file.Write("abandoned"), 0);
    ASSERT_EQ(Names().size(), 1u);
    EXPECT_EQ(Names()[0].front(), '.');  // hidden while it is being written
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(WholeFileTest, PlacingNeverReplacesAnotherFile) {
  Store("job_1.pdf", "earlier job", 0644);
  WholeFile file;
  ASSERT_EQ(file.Create(Path("job.pdf")), 0);
  ASSERT_EQ(file.Write("%PDF"), 0);
  EXPECT_EQ(file.Place(Path("job_1.pdf")), EEXIST);
  EXPECT_EQ(file.Place(Path("job_2.pdf")), 0);
  EXPECT_EQ(Read("job_1.pdf"), "earlier job");
  EXPECT_EQ(Read("job_2.pdf"), "%PDF");
  EXPECT_EQ(Mode("job_2.pdf"), 0600u);  // the program's, not the umask's
  EXPECT_EQ(Names(), (std::vector<std::string>{"job_1.pdf", "job_2.pdf"}));
}

// In place means in the file that was read: another file put in its place,
// a file of another size, bytes across a sector boundary or a read-only
// file are refused, each leaving the file as it was.
// A process id that was in use and is no longer: a child reaped at once.
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(WholeFileTest, OnlyTheTemporariesOfEndedProcessesThatTheCallerOwnsAreRemoved) {
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(getpid());
  const std::string parent = std::to_string(getppid());
  // Left by a process that ended: removed when the name is the caller's.
  Store(".a.csv." + dead + ".0.tmp", "x", 0600);
  Store(".W_24033101.csv." + dead + ".17.tmp", "x", 0600);
  // Everything else stays.
  const std::vector<std::string> kept = {
      ".a.csv." + live + ".0.tmp",        // this process's own, still writing
      ".a.csv." + parent + ".0.tmp",      // another live process's
      ".VELMORI.ini." + dead + ".0.tmp",  // a name the caller does not make
      ".a.csv.0" + dead + ".0.tmp",       // no process id as written
      ".a.csv." + dead + ".x.tmp",        // no counter
      ".a.csv." + dead + ".0.tmp.keep",   // another suffix
      "a.csv." + dead + ".0.tmp",         // not hidden
      "." + dead + ".0.tmp",              // no name
      "a.csv",
  };
  for (const std::string& name : kept) Store(name, "x", 0600);
  ASSERT_EQ(mkdir(Path(".d.csv." + dead + ".0.tmp").c_str(), 0700), 0);  // a folder
  fs::create_symlink(Path("a.csv"), Path(".l.csv." + dead + ".0.tmp"));  // a link

  const auto csv = [](std::string_view name) { return name.ends_with(".csv"); };
  EXPECT_EQ(RemoveOrphanedTemporaries(temp_.folder(), csv), 2);
  std::vector<std::string> expected = kept;
  expected.push_back(".d.csv." + dead + ".0.tmp");
  expected.push_back(".l.csv." + dead + ".0.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(RemoveOrphanedTemporaries(Path("missing"), csv), 0);
}

TEST_F(WholeFileTest, AnOverwriteInPlaceLandsOnlyInTheFileThatWasRead) {
  const std::string before = std::string(600, 'a');
  Store("f", before, 0600);
  struct stat read;
  ASSERT_EQ(stat(Path("f").c_str(), &read), 0);

  ASSERT_EQ(OverwriteInPlace(Path("f"), read, 10, "xyz"), 0);
  std::string after = before;
  after.replace(10, 3, "xyz");
  EXPECT_EQ(Read("f"), after);
  EXPECT_EQ(OverwriteInPlace(Path("f"), read, 510, "1234"), EINVAL);
  EXPECT_EQ(OverwriteInPlace(Path("f"), read, -1, "1"), EINVAL);

  Store("other", before, 0600);
  ASSERT_EQ(rename(Path("other").c_str(), Path("f").c_str()), 0);
  EXPECT_EQ(OverwriteInPlace(Path("f"), read, 0, "z"), ESTALE);
  EXPECT_EQ(Read("f"), before);

  ASSERT_EQ(stat(Path("f").c_str(), &read), 0);
  temp_.Write("f", before + "b");  // the same file, grown since it was read
  EXPECT_EQ(OverwriteInPlace(Path("f"), read, 0, "z"), ESTALE);

  ASSERT_EQ(stat(Path("f").c_str(), &read), 0);
  ASSERT_EQ(chmod(Path("f").c_str(), 0444), 0);
  EXPECT_EQ(OverwriteInPlace(Path("f"), read, 0, "z"), EACCES);
  EXPECT_EQ(Read("f"), before + "b");
  EXPECT_EQ(Names(), std::vector<std::string>{"f"});
}

// A link at the target is replaced itself: the file it leads to is neither
// written nor asked for its permission, and hands on nothing, not even a
// set-user-id bit.
TEST_F(WholeFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
  Store("program", "#!/bin/sh", 04755);
  Store("read-only", "kept", 0444);
  for (const char* leads_to : {"program", "read-only"}) {
    SCOPED_TRACE(leads_to);
    fs::remove(Path("report.csv"));
    fs::create_symlink(Path(leads_to), Path("report.csv"));
    ASSERT_EQ(WriteFileWhole(Path("report.csv"), "a;b\r\n"), 0);
    EXPECT_FALSE(fs::is_symlink(Path("report.csv")));
    EXPECT_EQ(Read("report.csv"), "a;b\r\n");
    EXPECT_EQ(Mode("report.csv") & 07000, 0u);
  }
  EXPECT_EQ(Read("program"), "#!/bin/sh");
  EXPECT_EQ(Mode("program"), 04755u);
  EXPECT_EQ(Read("read-only"), "kept");
}

}  // namespace
}  // namespace velmori
