// The converter's window on Qt's offscreen platform, found by its controls'
// names.

#include "slotconvert/forms/convert_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "slotconvert/testing/older_layout.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/focus.h"
#include "testsupport/qt/held_write.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

// The database is placed where the browse dialog starts, in LX_DataBase under the installation
// folder.
TEST(ConvertFormTest, BrowseThenConvertTheChosenDatabase) {
  TestApplication();
  test::TempInstall install;
  const std::string path = install.Path("LX_DataBase/LXData.mdb").string();
  // An empty file in LX_DataBase makes sure the folder exists before the database is created
  // inside it.
  install.Write("LX_DataBase/.keep", "");
  test::MakeOlderLayout(*db::Database::Create(path));

  ScriptedMessages messages;
  ConvertForm form(messages, install.folder());
  EXPECT_EQ(form.windowTitle(), "ｺﾝﾊﾞｰﾄ");
  EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), "データベースを指定します。（LXData.mdb)");
  QLineEdit* text1 = form.findChild<QLineEdit*>("Text1");
  ASSERT_NE(text1, nullptr);
  EXPECT_EQ(text1->text(), "");
  for (const char* name : {"Command4", "Command1", "Command3"}) {
    ASSERT_NE(form.findChild<QPushButton*>(name), nullptr) << name;
  }
  EXPECT_EQ(form.findChild<QPushButton*>("Command1")->text(), "データベースコンバート実行");

  // Text typed into the box survives a cancelled browse, and a chosen file then replaces it.
  text1->setText("typed");
  messages.AnswerDialog(std::nullopt);
  form.findChild<QPushButton*>("Command4")->click();
  EXPECT_EQ(text1->text(), "typed");
  messages.AnswerDialog(path);
  form.findChild<QPushButton*>("Command4")->click();
  EXPECT_EQ(text1->text().toStdString(), path);

  // The Yes answers the question that Command1 raises. Success is checked both by the completion
  // notice and by the new D_5DAT table.
  messages.Answer(MsgResult::kYes);
  form.findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(messages.texts().back(), "データベースコンバート完了");
  EXPECT_TRUE(db::Database::Open(path)->TableExists("D_5DAT"));
  EXPECT_TRUE(messages.done());
}

// The conversion waits for a program that writes the database with the
// window painted, the wait cursor up only for the wait: the question
// before it, the notice after.
TEST(ConvertFormTest, TheConversionWaitsForAWriterWithTheWindowPainted) {
  TestApplication();
  test::TempInstall install;
  const std::string path = install.Path("LX_DataBase/LXData.mdb").string();
  install.Write("LX_DataBase/.keep", "");
  test::MakeOlderLayout(*db::Database::Create(path));
  // These messages also note any text shown while the wait cursor is up, which lets the test
  // require that the question and the notice both fall outside the wait.
  test::CursorWatchingMessages messages;
  ConvertForm form(messages, install.folder());
  form.show();
  form.findChild<QLineEdit*>("Text1")->setText(QString::fromStdString(path));
  messages.Answer(MsgResult::kYes);
  // The click happens while another writer holds the database, so the conversion has to wait. The
  // returned record says whether the window painted and whether the wait cursor showed during that
  // wait.
  const test::WhileHeld held = test::PressWhileAWriterHolds(
      path, [&] { form.findChild<QPushButton*>("Command1")->click(); });
  EXPECT_TRUE(held.painted);
  EXPECT_TRUE(held.wait_cursor);
  // Once the click returns, no override cursor is left set.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(messages.under_wait_cursor.empty());
  EXPECT_EQ(messages.texts().back(), "データベースコンバート完了");
  EXPECT_TRUE(db::Database::Open(path)->TableExists("D_5DAT"));
}

// Tab goes round the box and the buttons in the order they stand.
TEST(ConvertFormTest, TabGoesRoundInOrder) {
  TestApplication();
  test::TempInstall install;
  ScriptedMessages messages;
  ConvertForm form(messages, install.folder());
  // The form has to be shown and active, or Tab would move no focus.
  ASSERT_TRUE(test::ShowActive(&form));
  // The expected order follows the layout: the box, 参照, the convert button, and END.
  EXPECT_EQ(test::TabWalk(form.findChild<QWidget*>("Text1")),
            (std::vector<std::string>{"Text1", "Command4", "Command1", "Command3"}));
}

}  // namespace
}  // namespace velmori
