/*
 * Tests how the notice text places the number and its sign, and that NoticeOnFailure turns every
 * kind of throw into exactly one OK box titled 確認 and the answer false, while a step that returns
 * shows nothing and answers true.
 */
#include "settings/error_notice.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

// Zero counts as not negative and gets the blank too; the large negative number puts its minus
// where the blank would be.
TEST(ErrorNoticeTextTest, NumberWithItsSignPlace) {
  const struct {
    int number;
    const char* expected;
  } cases[] = {
      {3021, "追加エラー ｴﾗｰ番号  3021:No current record."},
      {0, "追加エラー ｴﾗｰ番号  0:No current record."},
      {-2147217900, "追加エラー ｴﾗｰ番号 -2147217900:No current record."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        ErrorNoticeText("追加エラー ｴﾗｰ番号 ", Failure(c.number, "DAO", "No current record.")),
        c.expected);
  }
}

// Whatever fails under a handler is a notice and the program goes on:
// a key missing from VELMORI.ini, a database failure, anything thrown.
TEST(NoticeOnFailureTest, EveryFailureIsANotice) {
  // With no VELMORI.ini the key read throws, which is the missing-key case below.
  test::TempInstall install;  // no VELMORI.ini at all
  const struct {
    const char* name;
    std::function<void()> step;
    const char* expected_start;
  } cases[] = {
      {"missing key", [] { ReadConfigInt16("Inkan", "Kosuu"); },
       "処理中にエラーが発生しました ｴﾗｰ番号  13:"},
      {"database failure", [] { throw Failure(3343, "DAO", "Unrecognized database format."); },
       "処理中にエラーが発生しました ｴﾗｰ番号  3343:Unrecognized database format."},
      {"anything else", [] { throw std::runtime_error("odd"); },
       "処理中にエラーが発生しました ｴﾗｰ番号  1004:odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages seam;
    bool ok = true;
    // ok starts true, so a false can only come from the call, and EXPECT_NO_THROW shows nothing
    // escaped it.
    EXPECT_NO_THROW(ok = NoticeOnFailure(seam, kHandlerFailedText, c.step));
    EXPECT_FALSE(ok);
    ASSERT_EQ(seam.asked().size(), 1u);
    // rfind at 0 checks only the start of the text, so the missing-key case need not fix its
    // description, only its number.
    EXPECT_EQ(seam.asked()[0].text.rfind(c.expected_start, 0), 0u) << seam.asked()[0].text;
    EXPECT_EQ(seam.asked()[0].title, "確認");
    EXPECT_EQ(seam.asked()[0].buttons, MsgButtons::kOk);
  }
  ScriptedMessages seam;
  EXPECT_TRUE(NoticeOnFailure(seam, kHandlerFailedText, [] {}));
  EXPECT_TRUE(seam.asked().empty());
}

}  // namespace
}  // namespace velmori
