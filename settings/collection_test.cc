/*
 * Tests the collection dialog's logic against a recording config file, scripted message answers, a
 * temporary installation and a fake engine run inside the test process. The key tests check what
 * is read, kept and written. The start and stop tests check the outcome, the questions and notices
 * shown, which installed script was started with which arguments, and what the fake engine
 * received.
 */
#include "settings/collection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"
#include "settings/testing/recording_config_file.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// An engine inside the test: its window, and its conversation when it has
// one, answered on a thread of their own as the engine's loop would.
class FakeEngine {
 public:
  // The window is held under the engine's class, and a request to bring it to the front sets
  // fronted_. Without conversation no DDE server exists, so a request gets no answer. The thread
  // starts last, after window_ and server_ are set, because it reads both.
  FakeEngine(std::string item_text, bool converses = true, bool takes_pokes = true)
      : item_(std::move(item_text)), takes_pokes_(takes_pokes) {
    window_ = WindowHold::Hold("ThunderRT6FormDC", "LXEngine", [this] { fronted_ = true; });
    if (converses) {
      server_ = DdeServer::Serve(
          "LxEngine", "form1",
          [this](std::string_view item) -> std::optional<std::string> {
            // Only txtDDE is answered; item_ is read under the lock because the server calls this
            // from the polling thread.
            if (item != "txtDDE") return std::nullopt;
            std::lock_guard<std::mutex> lock(mutex_);
            return item_;
          },
          [this](std::string_view item, std::string_view value) {
            std::lock_guard<std::mutex> lock(mutex_);
            pokes_.push_back(std::string(item) + "=" + std::string(value));
            // Returning false makes the poke fail, which StartCollection tells as refused.
            return takes_pokes_;
          });
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        if (server_) server_->Poll(std::chrono::milliseconds(10));
        window_->PollRequests();
        // Without a server the loop sleeps 10 ms per pass so it does not spin.
        if (!server_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~FakeEngine() {
    // stop_ is set and the thread joined before any member is destroyed, since the thread uses
    // window_, server_ and the mutex.
    stop_ = true;
    thread_.join();
  }

  // Returned as a copy taken under the lock, since pokes arrive on the polling thread.
  std::vector<std::string> pokes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pokes_;
  }
  bool fronted() const { return fronted_; }

 private:
  std::mutex mutex_;
  std::string item_;
  bool takes_pokes_;
  std::vector<std::string> pokes_;
  std::atomic<bool> fronted_{false};
  std::atomic<bool> stop_{false};
  std::unique_ptr<WindowHold> window_;
  std::unique_ptr<DdeServer> server_;
  std::thread thread_;
};

class CollectionTest : public ::testing::Test {
 protected:
  // A stand-in program that writes its argument into "<name>-started".
  void InstallProgram(const std::string& name) {
    // The script writes its arguments to <name>-started in its own folder, and is made executable
    // so it can be started.
    install_.Write(name, "#!/bin/sh\necho \"$*\" > \"$(dirname \"$0\")/" + name + "-started\"\n");
    chmod(install_.Path(name).c_str(), 0755);
  }
  std::optional<std::string> StartedWith(const std::string& name) {
    // Returns nullopt when the file stays empty until WaitUntil gives up. A program started with
    // no arguments still writes a line end, so for LXEnd the file holds "\n" and the result is "".
    if (!test::WaitUntil([&] { return !install_.Read(name + "-started").empty(); })) {
      return std::nullopt;
    }
    std::string text = install_.Read(name + "-started");
    text.pop_back();  // echo's line end
    return text;
  }

  test::TempInstall install_;
  ScriptedMessages seam_;
  CollectionState state_;
};

TEST_F(CollectionTest, KeysShownAndRegisteredAsStored) {
  // A fresh state already offers 31 minutes: "01" first, "30" at index 29, "99" last.
  EXPECT_EQ(state_.minute.entries.size(), 31u);
  EXPECT_EQ(state_.minute.entries.front(), "01");
  EXPECT_EQ(state_.minute.entries[29], "30");
  EXPECT_EQ(state_.minute.entries.back(), "99");

  test::RecordingConfigFile file;
  file.Write("Nippou", "Minute", "05");
  file.Write("RawData", "Day", "31");
  // Clears the setup writes so that only registration's writes are compared.
  file.writes.clear();
  OpenCollection(state_, file);
  EXPECT_EQ(file.reads, (std::vector<std::string>{"[Nippou] Minute", "[RawData] Day"}));
  EXPECT_EQ(state_.minute.Text(), "05");
  EXPECT_EQ(state_.raw_keep_days, "31");

  // A No writes nothing; each registration asks again, hence the question twice below.
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(RegisterCollection(state_, file, seam_));
  EXPECT_TRUE(file.writes.empty());
  seam_.Answer(MsgResult::kYes);
  state_.raw_keep_days = "abc";  // not checked, written as typed
  EXPECT_TRUE(RegisterCollection(state_, file, seam_));
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"登録します よろしいですか？",
                                                     "登録します よろしいですか？"}));
  EXPECT_EQ(file.writes, (std::vector<std::pair<std::string, std::string>>{
                             {"[Nippou] Minute", "05"}, {"[RawData] Day", "abc"}}));
}

TEST_F(CollectionTest, AMinuteTheListLacksIsKeptAndALineBreakRefused) {
  test::RecordingConfigFile file;
  file.Write("Nippou", "Minute", "45");
  OpenCollection(state_, file);
  EXPECT_EQ(state_.minute.Text(), "45");
  // "45" is not offered, so it becomes a 32nd entry of its own.
  EXPECT_EQ(state_.minute.entries.size(), 32u);
  state_.raw_keep_days = "3\n1";
  file.writes.clear();
  // The line break is refused before the question: only the refusal notice is shown and nothing is
  // written.
  EXPECT_FALSE(RegisterCollection(state_, file, seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"保存期間に改行は使えません。"});
  EXPECT_TRUE(file.writes.empty());
  // Opened again, the list is the list again.
  file.Write("Nippou", "Minute", "99");
  OpenCollection(state_, file);
  EXPECT_EQ(state_.minute.entries.size(), 31u);
  EXPECT_EQ(state_.minute.Text(), "99");
}

TEST_F(CollectionTest, StartWithoutTheEngineAsksAndStartsItCollecting) {
  InstallProgram("LXEngine");
  seam_.Answer(MsgResult::kNo);
  EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kNothing);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集プログラムを実行します よろしいですか？"});
  EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  // Gives a wrongly started program time to write its file before checking that none exists.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(install_.Path("LXEngine-started")));

  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kProgramStarted);
  EXPECT_EQ(StartedWith("LXEngine"), "1");
}

TEST_F(CollectionTest, AnEngineThatCannotBeStartedIsTold) {
  // Nothing is installed, so after the yes the start fails; the second text names the path that
  // could not be started.
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kFailed);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1], "LxEngineを起動できません " + install_.Path("LxEngine").string());
}

TEST_F(CollectionTest, StartTalksToARunningEngine) {
  {
    FakeEngine engine("1");  // collecting: to the front, nothing sent
    EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kEngineToFront);
    EXPECT_EQ(state_.engine_item, "1");
    EXPECT_TRUE(test::WaitUntil([&] { return engine.fronted(); }));
    EXPECT_TRUE(engine.pokes().empty());
  }
  {
    // " 0 " with blanks still reads as zero, so the engine is told to collect by the poke
    // txtDDE=1.
    FakeEngine engine(" 0 ");  // not collecting: told to
    EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kCollectionStarted);
    EXPECT_EQ(engine.pokes(), std::vector<std::string>{"txtDDE=1"});
    EXPECT_EQ(state_.engine_item, "1");
    EXPECT_FALSE(engine.fronted());
  }
  // The engine's window was there both times, so no question was asked.
  EXPECT_TRUE(seam_.asked().empty());
}

// What the engine's window without a usable answer tells the engineer.
TEST_F(CollectionTest, AConversationThatFailsIsTold) {
  // No conversation gives no answer. An empty or "abc" item is no number and is quoted in 「」. "0"
  // with pokes refused gives the refusal. Each case shows one notice with an OK button only.
  const struct {
    const char* item;
    bool converses;
    bool takes_pokes;
    const char* notice;
  } cases[] = {
      {"", false, true, "収集プログラムから収集状態を読み込めませんでした。"},
      {"", true, true, "収集プログラムの収集状態が数値ではありません「」"},
      {"abc", true, true, "収集プログラムの収集状態が数値ではありません「abc」"},
      {"0", true, false, "収集プログラムが収集開始を受け付けませんでした。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    // Cleared on each pass so only this case's notice is compared; the case's engine is destroyed
    // at the end of the pass.
    seam_.Clear();
    FakeEngine engine(c.item, c.converses, c.takes_pokes);
    EXPECT_EQ(StartCollection(state_, seam_), CollectionOutcome::kFailed);
    EXPECT_EQ(seam_.texts(), std::vector<std::string>{c.notice});
    EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kOk);
    EXPECT_FALSE(engine.fronted());
  }
}

TEST_F(CollectionTest, StopStartsTheStopProgramOnlyForARunningEngine) {
  InstallProgram("LXEnd");
  // No engine window: only the notice, with no question and no program.
  EXPECT_EQ(StopCollection(seam_), CollectionOutcome::kNothing);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集は停止しています。"});

  FakeEngine engine("0");
  seam_.Clear();
  seam_.Answer(MsgResult::kNo);
  EXPECT_EQ(StopCollection(seam_), CollectionOutcome::kNothing);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"収集を停止します よろしいですか？"});
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(StopCollection(seam_), CollectionOutcome::kProgramStarted);
  // Started with no arguments, so the echoed line is empty.
  EXPECT_EQ(StartedWith("LXEnd"), "");
  EXPECT_TRUE(engine.pokes().empty());
}

}  // namespace
}  // namespace velmori
