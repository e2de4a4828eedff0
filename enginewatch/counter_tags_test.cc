#include "enginewatch/counter_tags.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/config/config.h"
#include "platform/base/cp932.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

constexpr char kLockFile[] = ".VELMORI.ini.lock";

// Counts, from its making on, how often the writers' lock file beside
// VELMORI.ini was opened: once for every wait for the lock. Its closes are
// watched too, so that no open is merged with the one before it (the
// kernel merges an event with an identical one still unread).
class LockOpens {
 public:
  explicit LockOpens(const std::filesystem::path& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE), 0);
  }
  ~LockOpens() { close(fd_); }
  LockOpens(const LockOpens&) = delete;
  LockOpens& operator=(const LockOpens&) = delete;

  int Count() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return count_;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const bool lock = event->len > 0 && std::string(event->name) == kLockFile;
        if (lock && (event->mask & IN_OPEN) != 0) ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int count_ = 0;
};

TEST(CounterTagsTest, ReadAsStoredAndWrittenAllTenOnYes) {
  test::TempInstall install;
  EXPECT_EQ(ReadCounterTags(), CounterTags{}) << "no keys: ten empty boxes";

  WriteConfigValue("Skarvel", "Counter3", "old");
  WriteConfigValue("skarvel", "counter10", "ten");
  CounterTags tags = ReadCounterTags();
  EXPECT_EQ(tags[2], "old");
  EXPECT_EQ(tags[9], "ten");

  ScriptedMessages messages;
  CounterTags typed{};
  typed[0] = "FIC101.PV";
  messages.Answer(MsgResult::kNo);
  EXPECT_FALSE(RegisterCounterTags(messages, typed));
  EXPECT_EQ(ReadCounterTags(), tags) << "No writes nothing";

  messages.Answer(MsgResult::kYes);
  EXPECT_TRUE(RegisterCounterTags(messages, typed));
  EXPECT_EQ(ReadCounterTags(), typed);
  // Every key is there, the empty ones too (a key keeps the case it was
  // first written in).
  std::string ini = install.Read("VELMORI.ini");
  for (char& c : ini) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int n = 1; n <= 10; ++n) {
    EXPECT_NE(ini.find("counter" + std::to_string(n) + "="), std::string::npos) << n;
  }
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？",
                                                        "設定内容を登録します。よろしいですか？"}));
  EXPECT_EQ(messages.asked()[0].title, "確認");
  EXPECT_EQ(messages.asked()[0].buttons, MsgButtons::kYesNo);
}

// 登録 writes the file as ten writes of one key each would, in one turn of
// the writers' lock: waited for once, as for one key.
TEST(CounterTagsTest, TheTenKeysAreWrittenInOneTurnOfTheLock) {
  test::TempInstall install;
  const std::string before =
      Utf8ToCp932("[表示]\r\nﾀｲﾄﾙ=第一工場\r\n[skarvel]\r\ncounter3=old\r\n[Z]\r\nk=1\r\n");
  CounterTags typed{};
  typed[0] = "FIC101.PV";
  typed[2] = "流量積算";
  typed[9] = " ten ";

  install.Write("VELMORI.ini", before);
  int one_key = 0;
  {
    LockOpens opens(install.folder());
    for (size_t i = 0; i < typed.size(); ++i) {
      WriteConfigValue(keys::kSkarvelCounter[i], typed[i]);
      if (i == 0) one_key = opens.Count();
    }
  }
  const std::string key_by_key = install.Read("VELMORI.ini");
  ASSERT_GE(one_key, 1);

  install.Write("VELMORI.ini", before);
  ScriptedMessages messages;
  messages.Answer(MsgResult::kYes);
  LockOpens opens(install.folder());
  EXPECT_TRUE(RegisterCounterTags(messages, typed));
  EXPECT_EQ(opens.Count(), one_key);
  EXPECT_EQ(install.Read("VELMORI.ini"), key_by_key);
}

// A lock another program keeps: 登録 gives up after the one wait, leaves
// the file as it was and, as it always has, says nothing of it.
TEST(CounterTagsTest, AHeldLockIsWaitedForOnceAndNothingIsSaid) {
  test::TempInstall install;
  WriteConfigValue("Skarvel", "Counter1", "old");
  const std::string before = install.Read("VELMORI.ini");
  const int held = open(install.Path(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ScriptedMessages messages;
  messages.Answer(MsgResult::kYes);
  CounterTags typed{};
  typed[0] = "new";
  LockOpens opens(install.folder());
  EXPECT_TRUE(RegisterCounterTags(messages, typed, std::chrono::milliseconds(20)));
  EXPECT_EQ(opens.Count(), 1);
  EXPECT_EQ(install.Read("VELMORI.ini"), before);
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  close(held);
}

TEST(CounterTagsTest, StoppingIsConfirmed) {
  ScriptedMessages messages;
  messages.Answer(MsgResult::kNo);
  messages.Answer(MsgResult::kYes);
  EXPECT_FALSE(ConfirmStopWatching(messages));
  EXPECT_TRUE(ConfirmStopWatching(messages));
  EXPECT_EQ(messages.asked()[0].text,
            "LedrixとSkarvelのリンク切れを監視しています。帳票データが収集出来なくなる可能性があり"
            "ますが停止してもよろしいですか？");
  EXPECT_EQ(messages.asked()[0].title, "確認");
}

}  // namespace
}  // namespace velmori
