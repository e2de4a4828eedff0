// The watch's window on Qt's offscreen platform, found by its controls'
// names, with the engine stood in for.

#include "enginewatch/forms/watch_form.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "platform/profile/profile_cache.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/events.h"
#include "testsupport/qt/focus.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

class WatchFormTest : public ::testing::Test {
 protected:
  WatchFormTest()
      : watch({.engine_window_found =
                   [this] {
                     ++checks;
                     return engine_there;
                   },
               .start =
                   [this](const std::string& line) {
                     started.push_back(line);
                     return true;
                   },
               .log = [](std::string_view, std::string_view) {}},
              "\"/lx/LXEngine\"") {
    TestApplication();
  }

  QLineEdit* Box(WatchForm& form, int i) {
    return form.findChild<QLineEdit*>(QString("txtCounter(%1)").arg(i));
  }
  // Lets the form's timer run for `ms`.
  static void RunEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  test::TempInstall install;
  ScriptedMessages messages;
  bool engine_there = true;
  int checks = 0;  // the timer's checks so far
  std::vector<std::string> started;
  EngineWatch watch;
};

TEST_F(WatchFormTest, LoadsTheTenCounterTagsAndChecksEveryThirtySeconds) {
  WriteConfigValue("Skarvel", "Counter1", "FIC101.PV");
  WriteConfigValue("Skarvel", "Counter10", "E02_KWH");
  WatchForm form(messages, watch);
  EXPECT_EQ(form.windowTitle(), "enginewatch");
  EXPECT_EQ(form.findChild<QLabel*>("Label1(0)")->text(), "Skarvelカウンタタグ");
  EXPECT_EQ(Box(form, 0)->text(), "FIC101.PV");
  for (int i = 1; i < 9; ++i) EXPECT_EQ(Box(form, i)->text(), "") << i;
  EXPECT_EQ(Box(form, 9)->text(), "E02_KWH");
  EXPECT_EQ(form.findChild<QPushButton*>("Command1")->text(), "登　　録");
  EXPECT_EQ(form.findChild<QPushButton*>("cmdEnd")->text(), "終　　了");
  EXPECT_EQ(form.findChild<QPushButton*>("Command2")->toolTip(), "収集画面を隠します。");
  QTimer* timer = form.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 30000);
}

// A configuration file too large to be read is told, and the watch goes
// on with the boxes empty.
TEST_F(WatchFormTest, AConfigurationFileThatCannotBeReadIsToldAndTheWatchGoesOn) {
  install.Write("VELMORI.ini", "[Skarvel]\r\nCounter1=FIC101.PV\r\n; " +
                                   std::string(kMaxProfileBytes, 'x') + "\r\n");
  WatchForm form(messages, watch, std::chrono::milliseconds(20));
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(messages.texts()[0].find(install.Path("VELMORI.ini").string() + " is "),
            std::string::npos)
      << messages.texts()[0];
  EXPECT_EQ(Box(form, 0)->text(), "");
  engine_there = false;
  EXPECT_TRUE(test::WaitHandlingEvents([&] { return !started.empty(); }));
}

TEST_F(WatchFormTest, TheTimerStartsTheEngineOnlyWhileItsWindowIsGone) {
  WatchForm form(messages, watch, std::chrono::milliseconds(20));
  // Counted in checks, not in time: a busy machine runs fewer in a while.
  ASSERT_TRUE(test::WaitHandlingEvents([&] { return checks >= 5; }));
  EXPECT_TRUE(started.empty());
  engine_there = false;
  ASSERT_TRUE(test::WaitHandlingEvents([&] { return !started.empty(); }));
  EXPECT_EQ(started.front(), "\"/lx/LXEngine\"");
}

TEST_F(WatchFormTest, RegisterWritesAllTenOnYesAndRestartsTheTimer) {
  WriteConfigValue("Skarvel", "Counter2", "old");
  WatchForm form(messages, watch);
  QTimer* timer = form.findChild<QTimer*>("Timer1");
  Box(form, 0)->setText("P1");
  Box(form, 1)->setText("");

  messages.Answer(MsgResult::kNo);
  form.findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(ReadConfigValue("Skarvel", "Counter1"), "");
  EXPECT_EQ(ReadConfigValue("Skarvel", "Counter2"), "old");

  RunEvents(300);  // the timer is 300 ms or more into its interval
  QElapsedTimer since_press;
  since_press.start();
  messages.Answer(MsgResult::kYes);
  form.findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(ReadConfigValue("Skarvel", "Counter1"), "P1");
  EXPECT_EQ(ReadConfigValue("Skarvel", "Counter2"), "");
  // Restarted by the press, the timer is a whole interval away from a
  // moment after it; whatever time the press took on a busy machine is
  // added back. Not restarted, it would be 300 ms short of that.
  const int remaining = timer->remainingTime();
  EXPECT_GE(remaining + since_press.elapsed(), timer->interval() - 100)
      << "the next check is a whole interval away";
  EXPECT_TRUE(messages.done());
}

TEST_F(WatchFormTest, MinimiseAndAnEndThatIsConfirmed) {
  WatchForm form(messages, watch);
  form.show();
  form.findChild<QPushButton*>("Command2")->click();
  EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(form.findChild<QTimer*>("Timer1")->isActive()) << "the watch goes on";

  form.showNormal();
  messages.Answer(MsgResult::kNo);
  form.close();
  EXPECT_TRUE(form.isVisible()) << "No: the watch goes on";
  messages.Answer(MsgResult::kYes);
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(messages.done());
}

// Tab goes down the ten boxes, then along the buttons.
TEST_F(WatchFormTest, TabGoesRoundInOrder) {
  WatchForm form(messages, watch);
  ASSERT_TRUE(test::ShowActive(&form));
  std::vector<std::string> order;
  for (int i = 0; i < 10; ++i) order.push_back("txtCounter(" + std::to_string(i) + ")");
  for (const char* button : {"Command2", "Command1", "cmdEnd"}) order.push_back(button);
  EXPECT_EQ(test::TabWalk(Box(form, 0)), order);
}

}  // namespace
}  // namespace velmori
