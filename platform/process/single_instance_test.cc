#include "platform/process/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/error.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Another copy of a program: a child process that asks for `name` and
  // then stays until Release(). Returns what the child was told.
  bool StartCopy(const std::string& name) {
    int answer[2], release[2];
    EXPECT_EQ(pipe(answer), 0);
    EXPECT_EQ(pipe(release), 0);
    child_ = fork();
    if (child_ == 0) {
      close(answer[0]);
      close(release[1]);
      const char told = AnotherInstanceRunning(name) ? '1' : '0';
      if (write(answer[1], &told, 1) != 1) _exit(2);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(answer[1]);
    close(release[0]);
    release_fd_ = release[1];
    char told = '?';
    EXPECT_EQ(read(answer[0], &told, 1), 1);
    close(answer[0]);
    return told == '1';
  }

  // Ends the copy; `killed` when the test has killed it already.
  void Release(bool killed = false) {
    close(release_fd_);
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }

  // Whether someone holds the lock file, tried through a descriptor of our
  // own, as a fresh copy of the program would.
  static bool LockedElsewhere(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
  }

  test::TempInstall install_{"velmori-single"};
  const fs::path folder_ = install_.folder();
  pid_t child_ = -1;
  int release_fd_ = -1;
};

TEST_F(SingleInstanceTest, SecondCopySeesTheFirstUntilItEnds) {
  ASSERT_FALSE(StartCopy("fivecount"));
  EXPECT_TRUE(AnotherInstanceRunning("FiveCount"));
  EXPECT_TRUE(AnotherInstanceRunning("fivecount"));  // a failed try takes nothing
  EXPECT_FALSE(AnotherInstanceRunning("halfcount"));
  Release();

  EXPECT_FALSE(AnotherInstanceRunning("fivecount"));
  EXPECT_FALSE(AnotherInstanceRunning("FIVECOUNT"));  // our own lock is no other copy
  EXPECT_TRUE(LockedElsewhere(folder_ / "run" / "fivecount.lock"));
}

TEST_F(SingleInstanceTest, Utf8NameKeepsItsBytes) {
  ASSERT_FALSE(StartCopy("集計"));
  EXPECT_TRUE(fs::exists(folder_ / "run" / "集計.lock"));
  EXPECT_TRUE(AnotherInstanceRunning("集計"));
  EXPECT_FALSE(AnotherInstanceRunning("再集計"));
  Release();
  EXPECT_FALSE(AnotherInstanceRunning("集計"));
}

TEST_F(SingleInstanceTest, CopyKilledLeavesNothingThatCounts) {
  ASSERT_FALSE(StartCopy("snapcount"));
  kill(child_, SIGKILL);
  Release(/*killed=*/true);
  EXPECT_FALSE(AnotherInstanceRunning("snapcount"));
}

TEST_F(SingleInstanceTest, NameThatIsNoFileNameFails) {
  for (const char* name : {"", ".", "..", "a/b", "../集計"}) {
    EXPECT_THROW(AnotherInstanceRunning(name), Failure) << name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "集計.lock"));
}

TEST_F(SingleInstanceTest, TheLockAndItsFolderAreTheOwnersAlone) {
  // As an older installation left them: open to everyone.
  const mode_t old_umask = umask(0);
  ASSERT_EQ(mkdir((folder_ / "run").c_str(), 0777), 0);
  const int old = open((folder_ / "run" / "snapcount.lock").c_str(), O_CREAT | O_WRONLY, 0666);
  ASSERT_GE(old, 0);
  close(old);
  umask(old_umask);

  EXPECT_FALSE(AnotherInstanceRunning("snapcount"));
  EXPECT_FALSE(AnotherInstanceRunning("集計"));
  struct stat st;
  ASSERT_EQ(lstat((folder_ / "run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode, S_IFDIR | 0700u);
  for (const char* name : {"snapcount.lock", "集計.lock"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(lstat((folder_ / "run" / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFREG | 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

// A link planted in the lock file's or the run folder's place would make
// the program make a file wherever it points, or lock someone else's.
TEST_F(SingleInstanceTest, PlantedLinksAreNotFollowed) {
  fs::create_directory(folder_ / "run");
  fs::create_symlink(folder_ / "elsewhere.lock", folder_ / "run" / "fivecount.lock");
  EXPECT_THROW(AnotherInstanceRunning("fivecount"), Failure);
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere.lock"));

  fs::rename(folder_ / "run", folder_ / "moved");
  fs::create_symlink(folder_ / "moved", folder_ / "run");
  EXPECT_THROW(AnotherInstanceRunning("halfcount"), Failure);
  EXPECT_FALSE(fs::exists(folder_ / "moved" / "halfcount.lock"));
}

// Today's installation folder may be open to all; the run folder is not,
// so another account can neither hold a program's lock (the program would
// take itself for a second copy and end) nor look in.
TEST_F(SingleInstanceTest, AnotherAccountCannotHoldAProgramsLock) {
  if (geteuid() != 0) GTEST_SKIP() << "a second account needs the superuser";
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_FALSE(StartCopy("集計"));  // the run folder and lock as a run leaves them
  Release();

  const std::string lock = (folder_ / "run" / "集計.lock").string();
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(told[0]);
    char what = 'x';  // could not become the other account
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
      what = fd < 0 ? (errno == EACCES ? 'd' : 'o') : flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'l';
    }
    if (write(told[1], &what, 1) != 1) _exit(2);
    for (;;) pause();  // holds whatever it got until killed
  }
  ASSERT_GT(other, 0);
  close(told[1]);
  char what = '?';
  EXPECT_EQ(read(told[0], &what, 1), 1);
  close(told[0]);
  EXPECT_EQ(what, 'd') << "d: denied, h: holds the lock, l: opened it, o: other error";
  EXPECT_FALSE(AnotherInstanceRunning("集計"));
  kill(other, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, 0), other);
}

}  // namespace
}  // namespace velmori
