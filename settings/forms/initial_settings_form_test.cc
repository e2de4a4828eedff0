/*
 * Tests the initial settings form against a temporary install. A scripted message seam answers
 * every question and every font, colour and file dialog. The fixture builds one form per test,
 * with a mode_registered callback that counts its calls, and each test loads the form and drives
 * its controls with key and mouse events. The cases check the control names, the input limits of
 * the text boxes, which fields the radio options enable, a full registration read back from the
 * configuration file, and registration while another descriptor holds the file's writers' lock.
 */
#include "settings/forms/initial_settings_form.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "platform/base/cp932.h"
#include "platform/qt/qt_colour.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::ClickOption;
using test::Control;
using test::TypeText;

class InitialSettingsFormTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the application, install, seam and session all
  // exist before form_ is built from them.
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  ScriptedMessages seam_;
  SettingsSession session_;
  int mode_shown_ = 0;
  InitialSettingsForm form_{
      {.session = session_, .seam = seam_, .mode_registered = [this] { ++mode_shown_; }}};
};

TEST_F(InitialSettingsFormTest, ControlsAsNamed) {
  EXPECT_EQ(form_.objectName(), "frmSimekiri");
  // The dialog's title bar has no close button.
  EXPECT_FALSE(form_.windowFlags() & Qt::WindowCloseButtonHint);
  for (const char* name : {"cmdTouroku", "cmdEnd", "cmdSansyo", "Command1"}) {
    EXPECT_NE(Control<QPushButton>(&form_, name), nullptr) << name;
  }
  for (const char* name : {"OptWareki", "OptSeireki", "optKeta1", "optKeta2", "OptSize1",
                           "OptSize2", "optZenMen1", "optZenMen2", "optServer", "optClient"}) {
    EXPECT_NE(Control<QRadioButton>(&form_, name), nullptr) << name;
  }
  for (const char* name : {"chk5Min", "chkGen", "chkNip", "chkGep", "chkNen"}) {
    EXPECT_NE(Control<QCheckBox>(&form_, name), nullptr) << name;
  }
  for (const char* name :
       {"txtTitle", "txtPass", "txtNode", "txtX", "txtY", "txtWidth", "txtHeight", "txtLeftWidth",
        "txtDataWidth", "txtServerDbPath", "txtOPC", "txtExcel", "txtODBC", "txtSUser"}) {
    EXPECT_NE(Control<QLineEdit>(&form_, name), nullptr) << name;
  }
  for (const char* name : {"lblFont(0)", "lblFont(1)", "lblFont(2)", "lblFont(3)", "lblColor(0)",
                           "lblWidth", "lblHeight", "lblServerDB", "Label3"}) {
    EXPECT_NE(Control<QLabel>(&form_, name), nullptr) << name;
  }
  auto* hours = Control<QComboBox>(&form_, "cmbNippou");
  ASSERT_NE(hours, nullptr);
  EXPECT_FALSE(hours->isEditable());
  // ControlsMissing lists the keys with no control, so an empty list means every key of
  // InitialSettingsKeys has one.
  EXPECT_EQ(test::ControlsMissing(&form_, form_.ControlsOfKeys(), InitialSettingsKeys()),
            std::vector<std::string>{});
}

// The password is shown masked only, as stored and as typed.
TEST_F(InitialSettingsFormTest, ThePasswordIsMasked) {
  // An eight-digit password, with CRLF line ends.
  install_.Write("VELMORI.ini", "[PassWord]\r\nName=20240105\r\n");
  form_.Load();
  auto* pass = Control<QLineEdit>(&form_, "txtPass");
  EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
  EXPECT_EQ(pass->text().toStdString(), "20240105");
  // The shown text is masked, so no digit of the stored value appears in it.
  EXPECT_EQ(pass->displayText().toStdString().find("2024"), std::string::npos);
  QTest::keyClicks(pass, "9");
  // With eight characters already in the box, a ninth is refused.
  EXPECT_EQ(pass->text().toStdString(), "20240105");  // eight already
  pass->clear();
  QTest::keyClicks(pass, "12ab34");
  // The letters are dropped and the digits kept.
  EXPECT_EQ(pass->text().toStdString(), "1234");
  EXPECT_EQ(pass->displayText().toStdString().find('1'), std::string::npos);
}

TEST_F(InitialSettingsFormTest, NumberBoxesTakeDigitsOnlyAndTheTitleItsBytes) {
  form_.Load();
  form_.show();
  // The size boxes are enabled only while OptSize1 is checked.
  ClickOption(Control<QRadioButton>(&form_, "OptSize1"));
  auto* x = Control<QLineEdit>(&form_, "txtX");
  ASSERT_TRUE(x->isEnabled());
  TypeText(x, QString::fromUtf8("1a2.-3 ４"));
  // From "1a2.-3 ４" only 123 is kept: the letter, point, minus, space and full-width four are all
  // dropped.
  EXPECT_EQ(x->text().toStdString(), "123");
  QTest::keyClick(x, Qt::Key_Backspace);
  EXPECT_EQ(x->text().toStdString(), "12");
  // Paste by shortcut is kept out of a number box, not out of the others.
  QApplication::clipboard()->setText("999");
  // The clipboard holds digits, yet a paste by shortcut is still refused in a number box.
  QTest::keyClick(x, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(x->text().toStdString(), "12");
  auto* node = Control<QLineEdit>(&form_, "txtNode");
  QTest::keyClick(node, Qt::Key_V, Qt::ControlModifier);
  // txtNode is not a number box, so the same paste goes in.
  EXPECT_EQ(node->text().toStdString(), "999");
  QTest::keyClicks(x, "345678901");
  // "12" and nine more digits would make eleven; the box stops at eight.
  EXPECT_EQ(x->text().toStdString(), "12345678");  // eight characters

  auto* title = Control<QLineEdit>(&form_, "txtTitle");
  // Twelve full-width characters, two bytes each in CP932, fill the 24-byte limit.
  title->setText(QString::fromUtf8("第一工場エネルギー監視画"));  // 12 full-width
  title->end(false);
  TypeText(title, QString::fromUtf8("面"));
  QTest::keyClicks(title, "A");
  // At the limit, both the full-width 面 and the single-byte A are refused.
  EXPECT_EQ(Cp932Length(title->text().toStdString()), 24u);
  QTest::keyClick(title, Qt::Key_Backspace);
  QTest::keyClicks(title, "AB");
  // Backspace removes 画 and frees two bytes, which A and B then fill, giving 24 bytes again.
  EXPECT_EQ(title->text().toStdString(), "第一工場エネルギー監視AB");
}

TEST_F(InitialSettingsFormTest, OptionsEnableTheirFields) {
  form_.Load();
  form_.show();
  auto* path = Control<QLineEdit>(&form_, "txtServerDbPath");
  auto* browse = Control<QPushButton>(&form_, "cmdSansyo");
  // After Load the client option is not checked, so the label, path box and browse button start
  // disabled.
  EXPECT_FALSE(path->isEnabled());
  EXPECT_FALSE(browse->isEnabled());
  EXPECT_FALSE(Control<QLabel>(&form_, "lblServerDB")->isEnabled());
  ClickOption(Control<QRadioButton>(&form_, "optClient"));
  EXPECT_TRUE(path->isEnabled());
  EXPECT_TRUE(browse->isEnabled());
  QTest::keyClicks(path, "/srv/x.mdb");
  ClickOption(Control<QRadioButton>(&form_, "optServer"));
  EXPECT_FALSE(path->isEnabled());
  // Disabling the path box keeps its text.
  EXPECT_EQ(path->text().toStdString(), "/srv/x.mdb");  // kept

  for (const char* name : {"txtX", "txtY", "txtWidth", "txtHeight"}) {
    EXPECT_FALSE(Control<QLineEdit>(&form_, name)->isEnabled()) << name;
  }
  ClickOption(Control<QRadioButton>(&form_, "OptSize1"));
  for (const char* name : {"txtX", "txtY", "txtWidth", "txtHeight"}) {
    EXPECT_TRUE(Control<QLineEdit>(&form_, name)->isEnabled()) << name;
  }
}

// One whole path: a fresh profile, the font, colour and browse dialogs
// answered, a registration in client mode.
TEST_F(InitialSettingsFormTest, RegistersWhatWasChosen) {
  form_.Load();
  form_.show();
  // A fresh profile shows the default font name and a button-face background.
  EXPECT_EQ(Control<QLabel>(&form_, "lblFont(0)")->text().toStdString(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(Control<QLabel>(&form_, "lblColor(0)")->palette().color(QPalette::Window),
            QColorOf(kButtonFaceColour));
  EXPECT_FALSE(Control<QLabel>(&form_, "lblWidth")->text().isEmpty());

  seam_.AnswerFont(FontChoice{"IPAexGothic", true, false, 10.5});
  QTest::mouseClick(Control<QPushButton>(&form_, "Command1"), Qt::LeftButton);
  EXPECT_EQ(Control<QLabel>(&form_, "lblFont(0)")->text().toStdString(), "IPAexGothic");
  // The font dialog's answer goes into state_ and is shown in the labels; the second field of the
  // choice appears as True.
  EXPECT_EQ(Control<QLabel>(&form_, "lblFont(1)")->text().toStdString(), "True");
  EXPECT_EQ(Control<QLabel>(&form_, "lblFont(3)")->text().toStdString(), "10.5");

  // The low byte holds red and the high byte blue, as QColor(0, 0, 255) below shows. In decimal
  // the value is 16711680, which is what Window Color is expected to hold.
  seam_.AnswerColour(0x00FF0000);  // blue
  QTest::mouseClick(Control<QLabel>(&form_, "lblColor(0)"), Qt::LeftButton);
  EXPECT_EQ(Control<QLabel>(&form_, "lblColor(0)")->palette().color(QPalette::Window),
            QColor(0, 0, 255));

  ClickOption(Control<QRadioButton>(&form_, "optClient"));
  // The path that the file dialog returns when cmdSansyo is clicked.
  seam_.AnswerDialog("/srv/plant/LX_DataBase/Velmori.mdb");
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdSansyo"), Qt::LeftButton);
  EXPECT_EQ(Control<QLineEdit>(&form_, "txtServerDbPath")->text().toStdString(),
            "/srv/plant/LX_DataBase/Velmori.mdb");

  auto* hours = Control<QComboBox>(&form_, "cmbNippou");
  hours->setCurrentIndex(hours->findText("8"));
  ClickOption(Control<QCheckBox>(&form_, "chk5Min"));
  ClickOption(Control<QRadioButton>(&form_, "OptWareki"));
  TypeText(Control<QLineEdit>(&form_, "txtTitle"), QString::fromUtf8("第一工場"));

  // Yes to the registration's confirmation.
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  // The callback ran exactly once, after the successful registration.
  EXPECT_EQ(mode_shown_, 1);
  EXPECT_TRUE(session_.ClientMode);
  EXPECT_EQ(ReadConfigValue("Nippou", "Hour"), "8");
  EXPECT_EQ(ReadConfigValue("5MIN", "FLG"), "1");
  // With OptWareki checked the Year key is written as 0.
  EXPECT_EQ(ReadConfigValue("Mode", "Year"), "0");
  EXPECT_EQ(ReadConfigValue("Title", "Name"), "第一工場");
  EXPECT_EQ(ReadConfigValue("Font", "Name"), "IPAexGothic");
  EXPECT_EQ(ReadConfigValue("Font", "Size"), "10.5");
  EXPECT_EQ(ReadConfigValue("Window", "Color"), "16711680");
  EXPECT_EQ(ReadConfigValue("SERVER", "FLG"), "1");
  EXPECT_EQ(ReadConfigValue("DB", "Name"), "/srv/plant/LX_DataBase/Velmori.mdb");

  // A refused registration leaves the menu as it was.
  Control<QLineEdit>(&form_, "txtNode")->setText("PC\nX");
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_EQ(seam_.texts().back(), "NODEに改行は使えません。");
  // The refused registration does not call the callback again.
  EXPECT_EQ(mode_shown_, 1);
}

// Another program holds the writers' lock of the configuration file:
// 登録 waits for it once for all its keys, with the window painted. Held
// for good, every key is named as not written and the file is left as it
// was; let go while 登録 waits, every key is written.
TEST_F(InitialSettingsFormTest, ARegistrationWaitsOnceForTheWritersLock) {
  form_.Load();
  form_.show();
  const std::string file = ConfigFilePath().string();
  // The writers' lock is a hidden file beside the configuration file, named after it.
  const std::string lock = (ConfigFilePath().parent_path() / ".VELMORI.ini.lock").string();
  const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // An exclusive flock on this test's own descriptor. Since flock locks belong to an open file
  // description, the form's own open of the file sees the lock as held.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string before = ReadConfigValue("Nippou", "Hour");
  auto* hours = Control<QComboBox>(&form_, "cmbNippou");
  // The hour is changed to a value other than the current one, so that a write can be told from
  // none.
  hours->setCurrentIndex(hours->findText(before == "8" ? "9" : "8"));

  // A wait of 100 ms runs out while the lock is still held, so the first registration gives up.
  form_.config_file().lock_wait = std::chrono::milliseconds(100);
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  ASSERT_EQ(seam_.texts().size(), 2u);
  const std::string notice = seam_.texts()[1];
  EXPECT_EQ(notice.rfind("設定ファイルに書き込めませんでした。", 0), 0u) << notice;
  // The heading line and then one line per key not written give one newline for each key of the
  // table.
  EXPECT_EQ(static_cast<size_t>(std::count(notice.begin(), notice.end(), '\n')),
            InitialSettingsKeys().size());
  EXPECT_NE(notice.find("[Nippou] Hour"), std::string::npos);
  // Nothing was written, so the file still holds the hour it had before.
  EXPECT_EQ(ReadConfigValue("Nippou", "Hour"), before);

  // The window's timer lets go on its third tick: more than the one look
  // at the events the wait cursor takes before the work. A long wait
  // stands behind it, so that only a window that is not painted fails.
  form_.config_file().lock_wait = std::chrono::seconds(30);
  // The timer's ticks come through the event loop, so they count only while the wait keeps the
  // window painted.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (++ticks < 3) return;
    tick.stop();
    flock(held, LOCK_UN);
  });
  // Ticks every 20 ms, so the lock is let go after about 60 ms of waiting.
  tick.start(20);
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  // Stopped here as well, in case the registration ended before the third tick.
  tick.stop();
  close(held);
  // At least three ticks show that events were handled while 登録 waited.
  EXPECT_GE(ticks, 3);
  // Only the confirmation was shown: the second registration reported no failure.
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  // Once the lock was let go, the new hour was written.
  EXPECT_NE(ReadConfigValue("Nippou", "Hour"), before);
}

}  // namespace
}  // namespace velmori
