#include "testsupport/scripted_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmori {
namespace {

// Notice uses no queued answer, so the three answers go to the yes/no question, the open-file
// dialog and the folder dialog in turn. That makes four entries in asked(), and the second one
// carries the yes/no buttons and question icon.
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
  ASSERT_EQ(messages.asked().size(), 4u);
  EXPECT_EQ(messages.asked()[1].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(messages.asked()[1].icon, MsgIcon::kQuestion);
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"登録しました。", "削除しますか？"}));
}

// With nothing queued, both a question and a save dialog throw. A queued dialog answer still does
// not satisfy a yes/no question.
TEST(ScriptedMessagesTest, AQuestionOrDialogTheScriptDidNotExpectThrows) {
  ScriptedMessages messages;
  EXPECT_THROW(messages.AskYesNo("削除しますか？", "確認"), std::logic_error);
  EXPECT_THROW(messages.ChooseSaveFile("保存", "/tmp", ""), std::logic_error);
  messages.AnswerDialog("/tmp");
  EXPECT_THROW(messages.AskYesNo("削除しますか？", "確認"), std::logic_error);
}

// Font and colour answers join one queue in the order given, with nullopt standing for a cancelled
// dialog. asked() records the preset font and starting colour passed in, and none of these calls
// adds a text.
TEST(ScriptedMessagesTest, FontAndColourDialogsTakeTheirOwnAnswers) {
  ScriptedMessages messages;
  const FontChoice bold{"IPAexGothic", true, false, 10.5};
  messages.AnswerFont(bold);
  messages.AnswerColour(0x00FF8000);
  messages.AnswerFont(std::nullopt);
  messages.AnswerColour(std::nullopt);

  const FontChoice preset{"ＭＳ Ｐゴシック", false, false, 12};
  EXPECT_EQ(messages.ChooseFont(preset), bold);
  EXPECT_EQ(messages.ChooseColour(-2147483633), 0x00FF8000);
  EXPECT_EQ(messages.ChooseFont(bold), std::nullopt);
  EXPECT_EQ(messages.ChooseColour(0), std::nullopt);
  EXPECT_TRUE(messages.done());
  ASSERT_EQ(messages.asked().size(), 4u);
  EXPECT_EQ(messages.asked()[0].kind, ScriptedMessages::Kind::kFont);
  EXPECT_EQ(messages.asked()[0].font, preset);
  EXPECT_EQ(messages.asked()[1].kind, ScriptedMessages::Kind::kColour);
  EXPECT_EQ(messages.asked()[1].colour, -2147483633);
  EXPECT_TRUE(messages.texts().empty());

  // An answer of another kind does not serve.
  messages.AnswerColour(0);
  EXPECT_THROW(messages.ChooseFont(preset), std::logic_error);
  // Clear runs between the mismatch cases so that each one meets only the single answer queued
  // just before it.
  messages.Clear();
  messages.AnswerDialog("/tmp/x");
  EXPECT_THROW(messages.ChooseColour(0), std::logic_error);
  messages.Clear();
  messages.AnswerFont(preset);
  EXPECT_THROW(messages.ChooseSaveFile("保存", "/tmp", ""), std::logic_error);
}

}  // namespace
}  // namespace velmori
