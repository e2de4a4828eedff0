#include "platform/ipc/dde.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/error.h"
#include "platform/process/program_folder.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The limit of the questions that no server answers, so their waits stay short.
constexpr std::chrono::milliseconds kShortWait{200};

class DdeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    StopServing();
    if (child_ > 0) KillChild();
  }

  // An engine-like server of items in `items_`: a poke sets an item that
  // exists; "bad" is an item whose handler fails.
  std::unique_ptr<DdeServer> MakeServer(const std::string& application = "LxEngine",
                                        const std::string& topic = "form1") {
    return DdeServer::Serve(
        application, topic,
        [this](std::string_view item) -> std::optional<std::string> {
          if (item == "bad") throw Failure(err::kApplicationDefined, "test", "handler failed");
          auto it = items_.find(std::string(item));
          if (it == items_.end()) return std::nullopt;
          return it->second;
        },
        [this](std::string_view item, std::string_view value) {
          auto it = items_.find(std::string(item));
          if (it == items_.end()) return false;
          it->second = value;
          return true;
        });
  }

  // Answers on a thread of its own, as the owner's event loop would.
  void StartServing(std::unique_ptr<DdeServer> server) {
    server_ = std::move(server);
    stop_ = false;
    loop_ = std::thread([this] {
      while (!stop_) server_->Poll(std::chrono::milliseconds(20));
    });
  }
  void StopServing() {
    if (!loop_.joinable()) return;
    stop_ = true;
    loop_.join();
    server_.reset();
  }

  // A server in another process that never answers when `silent`, and is
  // killed without a chance to clean up.
  void StartChildServer(bool silent) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      auto server = MakeServer();
      if (write(ready[1], "x", 1) != 1) _exit(2);
      for (;;) {
        if (silent) {
          pause();
        } else {
          server->Poll(std::chrono::seconds(1));
        }
      }
    }
    close(ready[1]);
    char ignored;
    ASSERT_EQ(read(ready[0], &ignored, 1), 1);
    close(ready[0]);
  }
  void KillChild() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  test::TempInstall install_{"velmori-dde"};
  const fs::path folder_ = install_.folder();
  std::map<std::string, std::string> items_ = {{"txtDDE", "0"}, {"empty", ""}};
  std::unique_ptr<DdeServer> server_;
  std::thread loop_;
  std::atomic<bool> stop_{false};
  pid_t child_ = -1;
};

TEST_F(DdeTest, RequestAndPokeReachTheServerOfThatApplicationAndTopic) {
  StartServing(MakeServer());
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
  // Application and topic compare without regard to case.
  EXPECT_EQ(DdeRequest("LXENGINE", "FORM1", "txtDDE"), "0");
  EXPECT_TRUE(DdePoke("lxengine", "Form1", "txtDDE", "1"));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "1");
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "empty"), "");

  // An item the server does not have, and a poke it refuses.
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtOther"), std::nullopt);
  EXPECT_FALSE(DdePoke("LxEngine", "form1", "txtOther", "1"));
  // Another application or topic has no server.
  EXPECT_EQ(DdeRequest("LxEngine", "form2", "txtDDE", kShortWait), std::nullopt);
  EXPECT_EQ(DdeRequest("Ledrix", "form1", "txtDDE", kShortWait), std::nullopt);
  EXPECT_FALSE(DdePoke("LxEngine", "form2", "txtDDE", "1", kShortWait));
}

TEST_F(DdeTest, TextsAreCarriedByteForByte) {
  items_["名前"] = "";
  StartServing(MakeServer());
  const std::string value =
      std::string("収集中\r\n") + '\0' + "after a NUL" + std::string(20000, 'x');
  EXPECT_TRUE(DdePoke("LxEngine", "form1", "名前", value));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "名前"), value);
  // What a conversation cannot carry is refused without asking.
  EXPECT_EQ(DdeRequest("LxEngine", "form1", std::string("a\0b", 3)), std::nullopt);
  EXPECT_FALSE(DdePoke("LxEngine", "form1", "名前", std::string(kDdeMaxMessage, 'x')));
  EXPECT_EQ(items_["名前"], value);
}

TEST_F(DdeTest, AFailingHandlerIsARefusalAndTheServerGoesOn) {
  StartServing(MakeServer());
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "bad"), std::nullopt);
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
}

TEST_F(DdeTest, NoServerGoneServerOrSilentServerGivesNothingWithoutHanging) {
  // Nobody has ever served in this installation.
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE", kShortWait), std::nullopt);
  EXPECT_FALSE(fs::exists(folder_ / "run" / "dde"));

  // A server that listens but never answers: the client gives up.
  StartChildServer(/*silent=*/true);
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE", kShortWait), std::nullopt);
  EXPECT_FALSE(DdePoke("LxEngine", "form1", "txtDDE", "1", kShortWait));

  // It crashed: its socket file is left, nobody is behind it.
  KillChild();
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE", kShortWait), std::nullopt);

  // A new server takes the place over.
  StartServing(MakeServer());
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
}

TEST_F(DdeTest, ItsFolderAndSocketsAreTheOwnersAlone) {
  StartServing(MakeServer());
  const fs::path dde = folder_ / "run" / "dde";
  struct stat st;
  for (const fs::path& folder : {folder_ / "run", dde}) {
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFDIR | 0700u) << folder;
  }
  for (const auto& entry : fs::directory_iterator(dde)) {
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFSOCK | 0600u) << entry.path();
  }
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
  StopServing();

  // A link in the folder's place: no server is made where it points.
  fs::remove_all(dde);
  fs::create_directory(folder_ / "elsewhere");
  fs::create_symlink(folder_ / "elsewhere", dde);
  EXPECT_THROW(MakeServer(), Failure);
  EXPECT_TRUE(fs::is_empty(folder_ / "elsewhere"));
}

TEST_F(DdeTest, ServerInAnotherProcessAnswers) {
  StartChildServer(/*silent=*/false);
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
  EXPECT_TRUE(DdePoke("LxEngine", "form1", "txtDDE", "1"));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "1");
}

TEST_F(DdeTest, ASecondServerForALiveOneIsRefusedAndTheFirstKeepsItsName) {
  StartServing(MakeServer());
  test::ExpectFailure(err::kPathFileAccess, [&] { MakeServer("LXENGINE", "FORM1"); });
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");

  // Once the first has gone, the name is free and nothing is left behind.
  StopServing();
  EXPECT_TRUE(fs::is_empty(folder_ / "run" / "dde"));
  StartServing(MakeServer());
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
}

TEST_F(DdeTest, AClientThatSaysNothingCostsTheServerABoundedWait) {
  auto server = MakeServer();
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder_ / "run" / "dde" / "lxengine@form1.sock").string();
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(server->Poll(), 0);  // returns after its wait, having answered nobody
  close(fd);
  StartServing(std::move(server));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "0");
}

TEST_F(DdeTest, AnyNameStaysInsideTheFolderAndKeepsItsIdentity) {
  const std::string long_name(300, 'x');
  const std::vector<std::pair<std::string, std::string>> names = {
      {"../../escape", "t"}, {"a", "../b"},    {"/etc/passwd", ""}, {"a@b", "c"},
      {"a", "b@c"},          {"収集", "画面"}, {long_name, "t"},    {long_name + "y", "t"}};
  // Each server answers every item with its own name.
  std::vector<std::unique_ptr<DdeServer>> servers;
  for (const auto& [application, topic] : names) {
    const std::string own = application + "|" + topic;
    servers.push_back(DdeServer::Serve(
        application, topic, [own](std::string_view) { return std::optional<std::string>(own); },
        nullptr));
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
    if (entry.is_directory()) continue;
    EXPECT_EQ(entry.path().parent_path(), folder_ / "run" / "dde") << entry.path();
  }
  std::vector<std::thread> loops;
  std::atomic<bool> stop{false};
  for (auto& server : servers) {
    loops.emplace_back([&stop, s = server.get()] {
      while (!stop) s->Poll(std::chrono::milliseconds(20));
    });
  }
  for (const auto& [application, topic] : names) {
    EXPECT_EQ(DdeRequest(application, topic, "item"), application + "|" + topic);
  }
  stop = true;
  for (auto& loop : loops) loop.join();
}

TEST_F(DdeTest, ConversationsWorkInADeepInstallationFolder) {
  const fs::path deep = folder_ / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(deep);
  SetProgramFolderForTest(deep);
  StartServing(MakeServer());
  EXPECT_TRUE(DdePoke("LxEngine", "form1", "txtDDE", "1"));
  EXPECT_EQ(DdeRequest("LxEngine", "form1", "txtDDE"), "1");
}

}  // namespace
}  // namespace velmori
