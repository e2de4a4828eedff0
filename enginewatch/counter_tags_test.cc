#include "enginewatch/counter_tags.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/config.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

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
