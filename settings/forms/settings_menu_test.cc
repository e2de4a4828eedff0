/*
 * Tests the settings menu over a test plant. The tests cover the buttons' names, captions, tips
 * and tab order, the enabling that depends on the mode, and which dialog each button opens. They
 * also cover the notices for a missing master database, an unreadable one and a server that never
 * answers, as well as mode changes made live from the initial settings and quitting when the
 * viewer cannot be started. Each test builds the menu over a session whose paths come from
 * FormSettingsPaths, with a ScriptedMessages seam that records what was told and answers what was
 * asked. PressAndLook reaches into modal dialogs through a polling timer.
 */
#include "settings/forms/settings_menu.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::ClickOption;
using test::Control;

// Each test gets a fresh plant folder, a session over it and an empty scripted seam.
class SettingsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    // With an empty first argument every menu button starts enabled, as ButtonsAsNamedInTheirOrder
    // checks; a database path there takes the collection button away.
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
  }

  // Presses a button of the menu and, once a modal dialog stands over it,
  // hands the dialog to `inside` and closes it. Returns the dialog's
  // objectName, "" when none opened.
  std::string PressAndLook(SettingsMenu& menu, const char* button,
                           const std::function<void(QWidget*)>& inside = nullptr) {
    // Stays empty if no modal widget ever shows while the click runs.
    std::string opened;
    // A dialog is looked into once it stands, whatever the form did
    // before it showed it.
    QTimer look;
    // The timer is started before the click, because mouseClick only returns once the modal dialog
    // it opened has closed again. Only the timer's ticks, run by the dialog's own event loop, can
    // reach the dialog in between.
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      // No modal widget yet, or one not yet visible: try again 10 ms later.
      if (dialog == nullptr || !dialog->isVisible()) return;
      // Stopped before `inside` runs, so a tick cannot fire again while `inside` opens its own
      // nested dialogs, as the maintenance test does with frmPageOut.
      look.stop();
      opened = dialog->objectName().toStdString();
      if (inside) inside(dialog);
      // Closing ends the dialog's modal loop, and that lets mouseClick return.
      dialog->close();
    });
    look.start();
    QTest::mouseClick(Control<QPushButton>(&menu, button), Qt::LeftButton);
    // Stopped again for a press that opened nothing, such as one the database check refused.
    look.stop();
    return opened;
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  // Records every text told and serves the scripted answers to questions.
  ScriptedMessages seam_;
};

TEST_F(SettingsMenuTest, ButtonsAsNamedInTheirOrder) {
  SettingsMenu menu(session_, seam_);
  EXPECT_EQ(menu.objectName(), "frmSetteiMain");
  EXPECT_EQ(menu.windowTitle().toStdString(), "設定");
  EXPECT_TRUE(menu.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_NE(menu.findChild<QWidget*>("fraMainFrame"), nullptr);
  EXPECT_EQ(Control<QLabel>(&menu, "lblTitle")->text().toStdString(), "設 定 メ ニ ュ ー");
  // Must match kEntries in settings_menu.cc entry for entry, in the same order.
  const struct {
    const char* name;
    const char* caption;
    const char* tip;
  } buttons[] = {
      {"cmdGet", "初 期 設 定", ""},
      {"cmdKoumoku", "見 出 項 目", "帳票の見出し項目を登録します。"},
      {"cmdTag", "タグマスター情報", "帳票で必要となるタグの情報を登録します。"},
      {"cmdPage", "ページレイアウト", "帳票のページレイアウトを設定します。"},
      {"cmdDBMake", "保    守", "データの保存や印刷について設定します。"},
      {"cmdSyuSettei", "収  集  設  定", "収集の詳細設定をします。"},
      {"cmdEng", "エンジニアツール", "設定情報のＦＤ管理ができます。"},
      {"cmdEnd", "終    了", "画面を閉じます。"},
  };
  std::vector<std::string> names;
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(&menu, b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text().toStdString(), b.caption);
    EXPECT_EQ(button->toolTip().toStdString(), b.tip);
    // The fixture's session leaves every button enabled, the collection button included.
    EXPECT_TRUE(button->isEnabled());
    names.push_back(b.name);
  }
  // The tab order is the order on screen.
  std::vector<std::string> chain;
  // Follows the focus chain from the first button and keeps only push buttons. It stops once it
  // has as many names as there are buttons, or when the chain comes back to its start, so a broken
  // chain cannot loop forever.
  QWidget* w = Control<QPushButton>(&menu, "cmdGet");
  do {
    if (qobject_cast<QPushButton*>(w) != nullptr) chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (chain.size() < names.size() && w != Control<QPushButton>(&menu, "cmdGet"));
  EXPECT_EQ(chain, names);
}

TEST_F(SettingsMenuTest, ClientModeOffersNoCollectionSettings) {
  // A database path as the first argument gives a session in client mode; only 収集設定 is disabled
  // there.
  session_.SetPaths(FormSettingsPaths("/srv/plant/LX_DataBase/Velmori.mdb", plant_.folder()));
  SettingsMenu menu(session_, seam_);
  for (const char* name :
       {"cmdGet", "cmdKoumoku", "cmdTag", "cmdPage", "cmdDBMake", "cmdEng", "cmdEnd"}) {
    EXPECT_TRUE(Control<QPushButton>(&menu, name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Control<QPushButton>(&menu, "cmdSyuSettei")->isEnabled());
}

TEST_F(SettingsMenuTest, OpensTheHeadingEditor) {
  // One major heading in the master, so the heading list has exactly one known entry to compare.
  plant_.master().Execute("INSERT INTO [大項目情報] ([名称]) VALUES (?)", {db::Value("電力")});
  SettingsMenu menu(session_, seam_);
  menu.show();
  std::vector<std::string> listed;
  const std::string opened = PressAndLook(menu, "cmdKoumoku", [&](QWidget* dialog) {
    auto* list = Control<QListWidget>(dialog, "lstKoumoku");
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
      listed.push_back(list->item(i)->text().toStdString());
    }
  });
  EXPECT_EQ(opened, "frmKoumoku");
  EXPECT_EQ(listed, (std::vector<std::string>{"電力"}));
  // The shared database is null again once the dialog has closed.
  EXPECT_EQ(session_.SharedDatabase, nullptr);  // closed with the dialog
  // Nothing was asked through the seam.
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_TRUE(menu.isVisible());
}

TEST_F(SettingsMenuTest, OpensTheTagEditor) {
  test::TagSpec tag;
  tag.name = "FIC101";
  // One tag in the master, so the editor shows it on opening.
  plant_.AddTag(tag);
  SettingsMenu menu(session_, seam_);
  menu.show();
  std::string shown;
  EXPECT_EQ(PressAndLook(menu, "cmdTag",
                         [&](QWidget* dialog) {
                           shown =
                               dialog->findChild<QLineEdit*>("txtTagName")->text().toStdString();
                         }),
            "frmTag");
  EXPECT_EQ(shown, "FIC101");
  EXPECT_EQ(session_.SharedDatabase, nullptr);
  EXPECT_TRUE(seam_.asked().empty());
}

// ページレイアウト opens the layout editor, and 保守's 印刷ﾍﾟｰｼﾞ設定 the print
// page lists over it; each closes the master database it opened.
TEST_F(SettingsMenuTest, OpensTheLayoutEditorAndThePrintPageLists) {
  SettingsMenu menu(session_, seam_);
  menu.show();
  std::string page;
  EXPECT_EQ(
      PressAndLook(menu, "cmdPage",
                   [&](QWidget* dialog) {
                     page = dialog->findChild<QComboBox*>("cmbPage")->currentText().toStdString();
                   }),
      "frmJyoho");
  // The layout editor opens on page 1.
  EXPECT_EQ(page, "1");
  EXPECT_EQ(session_.SharedDatabase, nullptr);
  std::string pages;
  EXPECT_EQ(PressAndLook(
                menu, "cmdDBMake",
                [&](QWidget* mente) {
                  // frmPageOut opens modally from within frmMente while PressAndLook's timer is
                  // stopped. WhenShown is set up before the click on 印刷ﾍﾟｰｼﾞ設定, reads the title
                  // and closes the page lists with their own 閉じる.
                  test::WhenShown("frmPageOut", [&](QWidget* dialog) {
                    pages = dialog->windowTitle().toStdString();
                    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdEnd"), Qt::LeftButton);
                  });
                  QTest::mouseClick(mente->findChild<QPushButton*>("cmdPageOut"), Qt::LeftButton);
                }),
            "frmMente");
  EXPECT_EQ(pages, "印刷ページ設定");
  EXPECT_EQ(session_.SharedDatabase, nullptr);
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_F(SettingsMenuTest, NoMasterDatabaseNoDialog) {
  // The databases are closed first so that the master file can be removed; the three dialogs that
  // need it are then refused.
  plant_.CloseDatabases();
  std::filesystem::remove(session_.MasterDbPath.name());
  SettingsMenu menu(session_, seam_);
  menu.show();
  for (const char* name : {"cmdKoumoku", "cmdTag", "cmdPage"}) {
    SCOPED_TRACE(name);
    seam_.Clear();
    // An empty name: the check refused the press before any dialog stood.
    EXPECT_EQ(PressAndLook(menu, name), "");
    EXPECT_EQ(
        seam_.texts(),
        (std::vector<std::string>{"データベースが存在しません 保守メニューにて作成して下さい"}));
  }
  // The others need no database.
  seam_.Clear();
  // These four open even without a master database.
  EXPECT_EQ(PressAndLook(menu, "cmdGet"), "frmSimekiri");
  EXPECT_EQ(PressAndLook(menu, "cmdDBMake"), "frmMente");
  EXPECT_EQ(PressAndLook(menu, "cmdSyuSettei"), "frmSyuSyu");
  EXPECT_EQ(PressAndLook(menu, "cmdEng"), "frmMain");
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_TRUE(menu.isVisible());
}

// Registering client mode in the initial settings takes the collection
// settings off the menu at once, and server mode brings them back.
TEST_F(SettingsMenuTest, TheRegisteredModeShowsAtOnce) {
  SettingsMenu menu(session_, seam_);
  menu.show();
  auto* collection = Control<QPushButton>(&menu, "cmdSyuSettei");
  // Opens the initial settings, chooses the mode and registers it, all while the dialog is still
  // open.
  const auto register_mode = [&](bool client) {
    return PressAndLook(menu, "cmdGet", [&](QWidget* dialog) {
      ClickOption(Control<QRadioButton>(dialog, client ? "optClient" : "optServer"));
      // The same server path is used in both modes. In client mode the data database follows it:
      // LXData.mdb in the folder of Velmori.mdb.
      Control<QLineEdit>(dialog, "txtServerDbPath")->setText("/srv/plant/LX_DataBase/Velmori.mdb");
      // Registering asks a yes/no question, and the scripted answer is yes.
      seam_.Answer(MsgResult::kYes);
      QTest::mouseClick(Control<QPushButton>(dialog, "cmdTouroku"), Qt::LeftButton);
      // Still in the dialog: the menu has changed already.
      EXPECT_EQ(collection->isEnabled(), !client);
    });
  };
  EXPECT_EQ(register_mode(true), "frmSimekiri");
  EXPECT_TRUE(session_.ClientMode);
  EXPECT_EQ(session_.DataDbPath.name(), "/srv/plant/LX_DataBase/LXData.mdb");
  EXPECT_FALSE(collection->isEnabled());
  EXPECT_EQ(register_mode(false), "frmSimekiri");
  EXPECT_FALSE(session_.ClientMode);
  // Back in server mode the master is the plant's own file again, not the server path.
  EXPECT_EQ(session_.MasterDbPath.name(), plant_.Path("LX_DataBase/Velmori.mdb").string());
  EXPECT_TRUE(collection->isEnabled());
  // Every scripted answer was used up.
  EXPECT_TRUE(seam_.done());
}

TEST_F(SettingsMenuTest, ADatabaseThatCannotBeOpenedLeavesTheMenuRunning) {
  plant_.CloseDatabases();
  // A file in the master's place that is not a database: the check finds a file, but opening it
  // fails and is told with its error number.
  plant_.Write("LX_DataBase/Velmori.mdb", "garbage, no database");
  SettingsMenu menu(session_, seam_);
  menu.show();
  EXPECT_EQ(PressAndLook(menu, "cmdKoumoku"), "");
  ASSERT_EQ(seam_.texts().size(), 1u);
  // rfind from position 0 tests whether the text starts with the prefix.
  EXPECT_EQ(seam_.texts()[0].rfind("データベースを開けません ｴﾗｰ番号  3343:", 0), 0u)
      << seam_.texts()[0];
  EXPECT_TRUE(menu.isVisible());
}

// On a database server, 見出項目, タグマスター情報 and ページレイアウト try
// the connection in their opening, the menu painted meanwhile; a server
// that does not answer is told like a file that cannot be opened, and a
// URI that carries a password is refused without showing it.
TEST_F(SettingsMenuTest, AServerThatDoesNotAnswerIsToldWithTheMenuPainted) {
  // A port that takes the connection and never answers it.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address lets the system choose a free port; getsockname then reads back
  // the port it chose.
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  // Connections are queued by the system but never accepted or answered, so the client waits until
  // its own timeout.
  ASSERT_EQ(listen(listener, 8), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  SettingsMenu menu(session_, seam_);
  menu.show();
  // Ticks of the menu's event loop before the notice came.
  int ticks_before_notice = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Counts ticks only until the first notice is recorded, which shows that the event loop turned
    // while the connection was being tried.
    if (seam_.asked().empty()) ++ticks_before_notice;
  });
  tick.start(10);
  for (const char* name : {"cmdKoumoku", "cmdTag", "cmdPage"}) {
    SCOPED_TRACE(name);
    session_.SetPaths(FormSettingsPaths(
        "postgresql://velmori@" + server + "/velmori?connect_timeout=2", plant_.folder()));
    seam_.Clear();
    ticks_before_notice = 0;
    EXPECT_EQ(PressAndLook(menu, name), "");
    ASSERT_EQ(seam_.texts().size(), 1u);
    EXPECT_EQ(seam_.texts()[0].rfind("データベースを開けません ｴﾗｰ番号 ", 0), 0u)
        << seam_.texts()[0];
    // At least one tick before the notice: the menu kept being painted during the attempt.
    EXPECT_GT(ticks_before_notice, 0);
    EXPECT_EQ(session_.SharedDatabase, nullptr);

    session_.SetPaths(
        FormSettingsPaths("postgresql://velmori:s3cret@" + server + "/velmori", plant_.folder()));
    seam_.Clear();
    EXPECT_EQ(PressAndLook(menu, name), "");
    ASSERT_EQ(seam_.texts().size(), 1u);
    EXPECT_EQ(seam_.texts()[0].rfind("データベースを開けません ｴﾗｰ番号  3024:", 0), 0u)
        << seam_.texts()[0];
    EXPECT_EQ(seam_.texts()[0].find("s3cret"), std::string::npos);
  }
  // None of the failures closed the menu.
  EXPECT_TRUE(menu.isVisible());
  ::close(listener);
}

TEST_F(SettingsMenuTest, EndWithoutTheViewerTellsAndCloses) {
  SettingsMenu menu(session_, seam_);
  menu.show();
  // The plant folder has no viewer to start, so leaving tells the viewer's path and the menu still
  // closes.
  QTest::mouseClick(Control<QPushButton>(&menu, "cmdEnd"), Qt::LeftButton);
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"Ledrixを起動できません " + plant_.Path("Ledrix").string()}));
  EXPECT_FALSE(menu.isVisible());
}

}  // namespace
}  // namespace velmori
