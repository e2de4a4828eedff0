/*
 * Exercises the window registry in a temporary installation: holds made in this process or in a
 * forked child, look-ups by class and caption, foreground requests through a holder's socket, and
 * the files and modes left in run/windows. A forked holder reports through a pipe once its hold
 * exists, so no test looks it up too early. TearDown kills any holder that a failed test left
 * running.
 */
#include "platform/ipc/window_registry.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/error.h"
#include "platform/process/program_folder.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

constexpr char kClass[] = "ThunderRT6FormDC";

class WindowRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (child_ > 0) KillHolder();
  }

  // Another program that holds the window until it is killed.
  void StartHolder(const std::string& caption, bool listening) {
    // The child writes one byte only after Hold returns, and the parent's blocking read returns
    // only then, so later look-ups find the lock and socket already made.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      // An empty std::function makes a hold that takes no requests; the do-nothing lambda makes
      // one that listens.
      auto hold = WindowHold::Hold(kClass, caption, listening ? [] {} : std::function<void()>());
      if (write(ready[1], "x", 1) != 1) _exit(2);
      // The child never returns into the test framework. It waits until KillHolder's SIGKILL ends
      // it, which drops its lock as a crash would.
      for (;;) pause();
    }
    close(ready[1]);
    char ignored;
    ASSERT_EQ(read(ready[0], &ignored, 1), 1);
    close(ready[0]);
  }

  void KillHolder() {
    kill(child_, SIGKILL);
    int status = 0;
    // Reaping the child ensures its descriptors, and with them its lock, are gone before the next
    // look-up.
    EXPECT_EQ(waitpid(child_, &status, 0), child_);
    child_ = -1;
  }

  test::TempInstall install_{"velmori-windows"};
  const fs::path folder_ = install_.folder();
  pid_t child_ = -1;
};

TEST_F(WindowRegistryTest, FoundWhileAnotherProcessHoldsIt) {
  EXPECT_FALSE(FindWindow(kClass, "LxEngine"));
  StartHolder("LxEngine", /*listening=*/false);
  EXPECT_TRUE(FindWindow(kClass, "LxEngine"));
  EXPECT_TRUE(FindWindow("thunderrt6formdc", "LXENGINE"));
  EXPECT_FALSE(FindWindow(kClass, "LX_PRO"));
  EXPECT_FALSE(FindWindow("OtherClass", "LxEngine"));
  // A trailing space is kept, so it names another window.
  EXPECT_FALSE(FindWindow(kClass, "LxEngine "));

  // A program that crashed leaves its file but no window.
  KillHolder();
  EXPECT_FALSE(FindWindow(kClass, "LxEngine"));
}

TEST_F(WindowRegistryTest, HoldLastsAsLongAsItsObject) {
  auto first = WindowHold::Hold(kClass, "集計");
  EXPECT_TRUE(FindWindow(kClass, "集計"));
  EXPECT_FALSE(FindWindow(kClass, "再集計"));

  // Two windows may share a caption; the caption exists while either does.
  auto second = WindowHold::Hold(kClass, "集計");
  // With two holds on one caption, dropping either leaves the other's lock, so the look-up still
  // succeeds.
  first.reset();
  EXPECT_TRUE(FindWindow(kClass, "集計"));
  second.reset();
  EXPECT_FALSE(FindWindow(kClass, "集計"));
}

TEST_F(WindowRegistryTest, AnyCaptionStaysInsideTheFolderAndKeepsItsIdentity) {
  const std::string long_caption(300, 'x');
  // Captions with separators, dot names, escapes, an empty one, and two long ones that differ only
  // in their 301st byte; each must map to a file of its own.
  const std::vector<std::string> captions = {"../../escape",
                                             "..",
                                             ".",
                                             "/etc/passwd",
                                             "a\\b",
                                             "a%2Fb",
                                             "a/b",
                                             "",
                                             "タグマスター情報展開画面",
                                             long_caption,
                                             long_caption + "y",
                                             "a@b",
                                             "a#b"};
  std::vector<std::unique_ptr<WindowHold>> holds;
  for (const std::string& caption : captions) holds.push_back(WindowHold::Hold(kClass, caption));

  const fs::path windows = folder_ / "run" / "windows";
  size_t files = 0;
  // Every file under the installation must lie directly in run/windows, with a name of at most 255
  // bytes. These holds do not listen and make no socket, so the count matching the captions means
  // exactly one lock file each.
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
    if (entry.is_directory()) continue;
    EXPECT_EQ(entry.path().parent_path(), windows) << entry.path();
    EXPECT_LE(entry.path().filename().string().size(), 255u);
    ++files;
  }
  EXPECT_EQ(files, captions.size());

  // Letting go of one window must not end another: no two captions share a
  // file.
  for (size_t i = 0; i < captions.size(); ++i) {
    // Holds are released in order. Each released caption must vanish while every later one is
    // still found, so two captions sharing a file would fail a check.
    holds[i].reset();
    EXPECT_FALSE(FindWindow(kClass, captions[i])) << "\"" << captions[i] << "\"";
    for (size_t j = i + 1; j < captions.size(); ++j) {
      EXPECT_TRUE(FindWindow(kClass, captions[j])) << "\"" << captions[j] << "\"";
    }
  }
}

TEST_F(WindowRegistryTest, ForegroundRequestReachesAListeningHolder) {
  int calls = 0;
  auto hold = WindowHold::Hold(kClass, "LX_PRO", [&calls] { ++calls; });
  EXPECT_FALSE(hold->PollRequests());

  EXPECT_TRUE(RequestForeground("THUNDERRT6FORMDC", "lx_pro"));
  EXPECT_TRUE(RequestForeground(kClass, "LX_PRO"));
  EXPECT_TRUE(hold->PollRequests());
  EXPECT_EQ(calls, 1);  // requests that came together bring it forward once
  EXPECT_FALSE(hold->PollRequests());
  EXPECT_EQ(calls, 1);

  EXPECT_FALSE(RequestForeground(kClass, "LxEngine"));
  hold.reset();
  // Once the hold is gone, its lock is released, so FindWindow fails before anything is sent.
  EXPECT_FALSE(RequestForeground(kClass, "LX_PRO"));
}

TEST_F(WindowRegistryTest, HolderThatDoesNotListenGetsNoRequest) {
  auto hold = WindowHold::Hold(kClass, "LxEngine");
  EXPECT_EQ(hold->request_fd(), -1);
  EXPECT_TRUE(FindWindow(kClass, "LxEngine"));
  // The window exists, but its holder made no socket, so the request is not delivered.
  EXPECT_FALSE(RequestForeground(kClass, "LxEngine"));
  EXPECT_FALSE(hold->PollRequests());
}

TEST_F(WindowRegistryTest, NewHolderReplacesTheSocketOfOneThatCrashed) {
  StartHolder("LxEngine", /*listening=*/true);
  EXPECT_TRUE(RequestForeground(kClass, "LxEngine"));
  KillHolder();
  // The dead holder's lock went with it, so the request fails even though its socket file remains.
  EXPECT_FALSE(RequestForeground(kClass, "LxEngine"));

  int calls = 0;
  // Binding first removes the leftover socket file, so the new hold listens under the same name.
  auto hold = WindowHold::Hold(kClass, "LxEngine", [&calls] { ++calls; });
  EXPECT_TRUE(RequestForeground(kClass, "LxEngine"));
  EXPECT_TRUE(hold->PollRequests());
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowRegistryTest, RequestsWorkInADeepInstallationFolder) {
  // Deeper than a socket path may be long.
  const fs::path deep = folder_ / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(deep);
  SetProgramFolderForTest(deep);
  int calls = 0;
  auto hold = WindowHold::Hold(kClass, "タグマスター情報展開画面", [&calls] { ++calls; });
  EXPECT_TRUE(RequestForeground(kClass, "タグマスター情報展開画面"));
  EXPECT_TRUE(hold->PollRequests());
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowRegistryTest, ItsFilesAreTheOwnersAloneAndNoLinkIsFollowed) {
  auto hold = WindowHold::Hold(kClass, "LX_PRO", [] {});
  const fs::path windows = folder_ / "run" / "windows";
  const auto mode = [](const fs::path& p) {
    struct stat st;
    // lstat reports a link as a link rather than as its target; the result is 0 when the path is
    // missing.
    return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
  };
  EXPECT_EQ(mode(folder_ / "run"), S_IFDIR | 0700u);
  EXPECT_EQ(mode(windows), S_IFDIR | 0700u);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(windows)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(mode(entry.path()) & 07777, 0600u);
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the lock and the socket
  hold.reset();

  // A link in a lock file's place makes no file where it points.
  for (const auto& entry : fs::directory_iterator(windows)) {
    if (entry.path().extension() != ".lock") continue;
    fs::remove(entry.path());
    // Each lock file becomes a symbolic link to a path that does not exist, so following the link
    // would create a file there.
    fs::create_symlink(folder_ / "elsewhere", entry.path());
  }
  // Both the hold and the look-up end in a Failure on the link, and the last check shows nothing
  // was made at its target.
  EXPECT_THROW(WindowHold::Hold(kClass, "LX_PRO"), Failure);
  EXPECT_THROW(FindWindow(kClass, "LX_PRO"), Failure);
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
}

}  // namespace
}  // namespace velmori
