/*
 * Checks that answers are used in queue order, that notices need none, that every box and dialog
 * is recorded, and that an empty queue or a mismatched answer throws.
 */
#include "platform/scripted_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmori {
namespace {

TEST(ScriptedMessagesTest, AnswersInOrderAndRecordsWhatWasAsked) {
  ScriptedMessages messages;
  messages.Answer(MsgResult::kNo);
  messages.AnswerDialog("/tmp/x.mdb");
  messages.AnswerDialog(std::nullopt);

  messages.Notice("登録しました。", "確認");  // OK boxes need no answer
  EXPECT_FALSE(messages.AskYesNo("削除しますか？", "確認"));
  EXPECT_EQ(messages.ChooseOpenFile("参照", "/tmp", "*.mdb"), "/tmp/x.mdb");
  EXPECT_EQ(messages.ChooseFolder("参照", "/"), std::nullopt);

  EXPECT_TRUE(messages.done());
  // Four records: the notice counts though it took no answer, and so does the folder dialog
  // answered with nullopt.
  ASSERT_EQ(messages.asked().size(), 4u);
  EXPECT_EQ(messages.asked()[1].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(messages.asked()[1].icon, MsgIcon::kQuestion);
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"登録しました。", "削除しますか？"}));
}

TEST(ScriptedMessagesTest, AQuestionOrDialogTheScriptDidNotExpectThrows) {
  ScriptedMessages messages;
  EXPECT_THROW(messages.AskYesNo("削除しますか？", "確認"), std::logic_error);
  EXPECT_THROW(messages.ChooseSaveFile("保存", "/tmp", ""), std::logic_error);
  messages.AnswerDialog("/tmp");
  // The front answer is a dialog's, so a yes/no question finds no box answer and throws.
  EXPECT_THROW(messages.AskYesNo("削除しますか？", "確認"), std::logic_error);
}

}  // namespace
}  // namespace velmori
