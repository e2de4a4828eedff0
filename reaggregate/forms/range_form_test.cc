// The range form and the progress window on Qt's offscreen platform, found
// by their controls' names, with the programs and the flag stood in for.

#include "reaggregate/forms/range_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/config/config.h"
#include "platform/text/format.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/focus.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::Click;

// The programs as the loop's thread meets them: each start is recorded and
// ends at once, the flag reads "0". A start may fail, hang until it is
// stopped, or press キャンセル while its program runs.
class FakeLauncher : public SlotLauncher {
 public:
  // Records every command line under the lock, since the loop's thread calls it. fail_start is a
  // start number counted from 1: with fail_start = 2 the second call is recorded, then returns
  // false, so a failed start still counts in started. on_start runs only for starts that succeed,
  // and it runs while the lock is held.
  bool Start(const std::string& command_line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    started.push_back(command_line);
    if (fail_start == static_cast<int>(started.size())) return false;
    if (on_start) on_start();
    return true;
  }
  // Only the wait after the start numbered hang_start hangs. It moves the fake clock on by the
  // whole limit and returns false, so the loop sees its limit pass at once. Every other wait
  // reports the program ended.
  bool WaitUntilEnded(std::chrono::milliseconds limit) override {
    if (hang_start != static_cast<int>(started.size())) return true;
    clock_ms_ += limit.count();
    return false;
  }
  // Only counts the calls; the hanging-program test expects exactly one.
  void Stop() override { ++stopped; }
  // The running flag always reads "0", so the loop never waits for another aggregation here.
  std::string ReadRunningFlag() override { return "0"; }
  // Sleeping only moves the fake clock, so the loop's pauses and polls take no real time; Clock
  // reports that same clock.
  void Sleep(std::chrono::milliseconds pause) override { clock_ms_ += pause.count(); }
  std::chrono::milliseconds Clock() override { return std::chrono::milliseconds(clock_ms_); }

  std::vector<std::string> started;
  // Because started holds at least one entry after its push, fail_start = 0 never matches and no
  // start fails.
  int fail_start = 0;
  int hang_start = 0;
  int stopped = 0;
  std::function<void()> on_start;

 private:
  std::mutex mutex_;
  // Moved only by Sleep and by a hung wait.
  int64_t clock_ms_ = 0;
};

class RangeFormTest : public ::testing::Test {
 protected:
  // Called first, so the application object exists before Load makes any widget.
  RangeFormTest() { TestApplication(); }

  std::unique_ptr<RangeForm> Load() {
    RangeFormServices services;
    services.messages = &messages;
    services.launcher = &launcher;
    services.program_folder = "/lx";
    // The member is read at each check, so a test may change it between clicks.
    services.aggregation_window_found = [this] { return aggregation_runs; };
    services.pause = [this](std::chrono::milliseconds wait) { pauses.push_back(wait.count()); };
    return std::make_unique<RangeForm>(services);
  }

  template <typename T>
  static T* Find(QWidget* form, const char* name) {
    // A missing control fails the test without stopping it, and the message names the missing
    // control.
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  // Sets both ends of the range through the controls, as a user would. On the hour box, which is
  // not editable, setCurrentText only selects an item that exists.
  static void Set(QWidget* form, const char* date, const char* hour, const char* minute,
                  const char* date2, const char* hour2, const char* minute2) {
    Find<QLineEdit>(form, "txtDate")->setText(date);
    Find<QComboBox>(form, "cmbHour")->setCurrentText(hour);
    Find<QComboBox>(form, "cmbMin")->setCurrentText(minute);
    Find<QLineEdit>(form, "txtDate2")->setText(date2);
    Find<QComboBox>(form, "cmbHour2")->setCurrentText(hour2);
    Find<QComboBox>(form, "cmbMin2")->setCurrentText(minute2);
  }

  // Declared first, so the temporary installation outlives the messages and the launcher.
  test::TempInstall install;
  ScriptedMessages messages;
  FakeLauncher launcher;
  bool aggregation_runs = false;
  std::vector<int64_t> pauses;
};

TEST_F(RangeFormTest, LoadsWithTodayTheFirstHourAndTheHourlyMode) {
  // Only the load sees the fixed time: the clock is set to DateTime{-1} right after it, before any
  // expectation.
  SetNowForTest(MakeDateTime(2024, 1, 5, 9, 12));
  auto form = Load();
  SetNowForTest(DateTime{-1});
  EXPECT_EQ(form->windowTitle(), "再集計");
  EXPECT_TRUE(Find<QRadioButton>(form.get(), "Option1(0)")->isChecked());
  EXPECT_EQ(Find<QRadioButton>(form.get(), "Option1(1)")->text(), "30分報");
  EXPECT_EQ(Find<QLineEdit>(form.get(), "txtDate")->text(), "2024/01/05");
  EXPECT_EQ(Find<QLineEdit>(form.get(), "txtDate2")->text(), "2024/01/05");
  QComboBox* hour = Find<QComboBox>(form.get(), "cmbHour");
  EXPECT_EQ(hour->currentText(), "1");
  EXPECT_EQ(hour->count(), 24);
  EXPECT_FALSE(hour->isEditable());
  EXPECT_EQ(Find<QComboBox>(form.get(), "cmbHour2")->currentText(), "1");
  // The hourly mode has no minutes, so both minute boxes and the labels beside them start hidden.
  for (const char* name : {"cmbMin", "cmbMin2", "Label1(5)", "Label1(6)"}) {
    EXPECT_TRUE(Find<QWidget>(form.get(), name)->isHidden()) << name;
  }
  // Even while hidden, the minute boxes hold the half-hour items "0" and "30", with "0" chosen.
  EXPECT_EQ(Items(Find<QComboBox>(form.get(), "cmbMin")), QStringList({"0", "30"}));
  EXPECT_EQ(Find<QComboBox>(form.get(), "cmbMin")->currentText(), "0");
  EXPECT_EQ(Find<QLabel>(form.get(), "Label1(2)")->text(), "～");
  EXPECT_EQ(Find<QPushButton>(form.get(), "cmdJikkou")->toolTip(), "再集計を実行します。");
  EXPECT_EQ(Find<QPushButton>(form.get(), "cmdEnd")->text(), "終了");
}

TEST_F(RangeFormTest, TheFiveMinuteModeOnlyWhereFiveMinuteDataAreKept) {
  // The empty case runs first and writes nothing, so it checks a missing key. After that each
  // write replaces the one before.
  for (const char* flag : {"", "0", "1"}) {
    if (*flag != '\0') WriteConfigValue("5MIN", "FLG", flag);
    auto form = Load();
    EXPECT_EQ(Find<QRadioButton>(form.get(), "Option1(2)")->isHidden(), std::string(flag) != "1")
        << "[5MIN] FLG \"" << flag << "\"";
  }
}

TEST_F(RangeFormTest, AModeChangeRefillsTheMinutesAndKeepsDatesAndHours) {
  WriteConfigValue("5MIN", "FLG", "1");
  auto form = Load();
  QComboBox* minute = Find<QComboBox>(form.get(), "cmbMin");
  Find<QRadioButton>(form.get(), "Option1(2)")->setChecked(true);
  // In five-minute mode the box holds 60 / 5 = 12 items, from "0" to "55".
  EXPECT_EQ(minute->count(), 12);
  EXPECT_FALSE(minute->isHidden());
  EXPECT_FALSE(Find<QLabel>(form.get(), "Label1(6)")->isHidden());
  Set(form.get(), "2024/01/05", "10", "45", "2024/01/06", "11", "50");

  // "45" and "50" are not among the half-hour items, and both boxes are refilled with "0" chosen
  // anyway. The dates and hours stay as Set left them.
  Find<QRadioButton>(form.get(), "Option1(1)")->setChecked(true);
  for (const char* name : {"cmbMin", "cmbMin2"}) {
    EXPECT_EQ(Items(Find<QComboBox>(form.get(), name)), QStringList({"0", "30"})) << name;
    EXPECT_EQ(Find<QComboBox>(form.get(), name)->currentText(), "0") << name;
  }
  EXPECT_EQ(Find<QLineEdit>(form.get(), "txtDate2")->text(), "2024/01/06");
  EXPECT_EQ(Find<QComboBox>(form.get(), "cmbHour")->currentText(), "10");

  Find<QRadioButton>(form.get(), "Option1(0)")->setChecked(true);
  EXPECT_TRUE(minute->isHidden());
  EXPECT_EQ(minute->currentText(), "0");
}

TEST_F(RangeFormTest, TabMovesThroughEveryControlInReadingOrder) {
  // The mode buttons are one stop, at the one that is on; the arrows move
  // between them. Hidden boxes are passed over.
  WriteConfigValue("5MIN", "FLG", "1");
  auto form = Load();
  const struct {
    const char* mode;
    std::vector<std::string> order;
  } cases[] = {
      {"Option1(0)",
       {"txtDate", "cmbHour", "txtDate2", "cmbHour2", "cmdJikkou", "cmdEnd", "Option1(0)"}},
      {"Option1(2)",
       {"txtDate", "cmbHour", "cmbMin", "txtDate2", "cmbHour2", "cmbMin2", "cmdJikkou", "cmdEnd",
        "Option1(2)"}},
  };
  ASSERT_TRUE(test::ShowActive(form.get()));
  QWidget* date = Find<QWidget>(form.get(), "txtDate");
  for (const auto& c : cases) {
    test::ClickOption(Find<QRadioButton>(form.get(), c.mode));
    ASSERT_TRUE(Find<QRadioButton>(form.get(), c.mode)->isChecked());
    EXPECT_EQ(test::TabWalk(date), c.order) << c.mode;
    // TabWalk lists its starting control first. The backward walk is the forward order reversed,
    // without the final txtDate, and with txtDate put back in front. For the hourly case: txtDate,
    // Option1(0), cmdEnd, cmdJikkou, cmbHour2, txtDate2, cmbHour.
    std::vector<std::string> back(c.order.rbegin(), c.order.rend() - 1);
    back.insert(back.begin(), "txtDate");
    EXPECT_EQ(test::TabWalk(date, false), back) << c.mode;
  }
}

TEST_F(RangeFormTest, ARangeThatCannotRunSaysWhyAndStartsNothing) {
  auto form = Load();
  const struct {
    const char* date;
    const char* hour;
    const char* date2;
    const char* hour2;
    bool aggregation_runs;
    const char* notice;
    size_t pauses;
  } cases[] = {
      {"2024/01/05", "3", "2024/01/05", "2", false, "再集計する範囲が正しくありません", 0},
      {"abc", "1", "2024/01/05", "2", false, "再集計に失敗しました。", 0},
      {"0050/01/05", "1", "2024/01/05", "2", false,
       "再集計する日付は100年から9999年までの範囲で指定して下さい。", 0},
      {"2024/01/05", "1", "2024/01/05", "2", true,
       "現在集計処理が動作しています。しばらくたってから再度実行して下さい。", 0},
  };
  for (const auto& c : cases) {
    messages.Clear();
    pauses.clear();
    aggregation_runs = c.aggregation_runs;
    Set(form.get(), c.date, c.hour, "0", c.date2, c.hour2, "0");
    Click(form.get(), "cmdJikkou");
    ASSERT_EQ(messages.asked().size(), 1u) << c.notice;
    EXPECT_EQ(messages.asked()[0].text, c.notice);
    EXPECT_EQ(messages.asked()[0].title, "確認");
    EXPECT_EQ(messages.asked()[0].buttons, MsgButtons::kOk);
    EXPECT_EQ(pauses.size(), c.pauses) << c.notice;
    // Each refusal leaves no busy cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.notice;
  }
  EXPECT_TRUE(launcher.started.empty());
  // No refused range ever creates the progress window.
  EXPECT_EQ(form->progress_form(), nullptr);
}

TEST_F(RangeFormTest, RunsEverySlotInTheProgressWindow) {
  auto form = Load();
  Find<QRadioButton>(form.get(), "Option1(1)")->setChecked(true);
  // Hour 24 of the 5th is midnight, whatever its minute.
  Set(form.get(), "2024/01/05", "23", "30", "2024/01/05", "24", "30");
  Click(form.get(), "cmdJikkou");

  EXPECT_EQ(pauses, std::vector<int64_t>{3000});  // nothing ran: the pause before the loop
  EXPECT_EQ(launcher.started, (std::vector<std::string>{"\"/lx/halfcount\" 2024/01/05 23:30:00",
                                                        "\"/lx/halfcount\" 2024/01/06 00:00:00"}));
  ProgressForm* progress = form->progress_form();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->objectName(), "frmSai");
  EXPECT_EQ(progress->windowTitle(), "再集計処理");
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(Find<QLabel>(progress, "lblMsg")->text(),
            "2024年01月06日 00時 00分 データ再集計中・・・");
  EXPECT_EQ(Find<QPushButton>(progress, "cmdEnd")->text(), "キャンセル");
  EXPECT_TRUE(messages.asked().empty()) << "no message closes a re-aggregation";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The window is kept and runs the next range from its start.
  launcher.started.clear();
  Set(form.get(), "2024/01/07", "1", "0", "2024/01/07", "1", "0");
  // A single hourly slot, 2024/01/07 01:00, run with the half-hour mode still chosen; first equals
  // last, so there is exactly one start.
  Click(form.get(), "cmdJikkou");
  EXPECT_EQ(form->progress_form(), progress);
  EXPECT_EQ(launcher.started, std::vector<std::string>{"\"/lx/halfcount\" 2024/01/07 01:00:00"});
}

TEST_F(RangeFormTest, CancelStopsAfterTheRunningSlot) {
  auto form = Load();
  // キャンセル is pressed while the first slot's program runs; that slot
  // still ends before the loop stops.
  launcher.on_start = [&] {
    if (launcher.started.size() != 1) return;
    ProgressForm* progress = form->progress_form();
    QMetaObject::invokeMethod(
        progress, [progress] { progress->findChild<QPushButton*>("cmdEnd")->click(); },
        Qt::QueuedConnection);
    test::WaitUntil([progress] { return progress->cancel_requested(); }, test::kWaitLimit,
                    std::chrono::milliseconds(5));
  };
  Set(form.get(), "2024/01/05", "1", "0", "2024/01/05", "5", "0");
  Click(form.get(), "cmdJikkou");
  EXPECT_EQ(launcher.started, std::vector<std::string>{"\"/lx/集計\" 2024/01/05 01:00:00"});
  EXPECT_FALSE(form->progress_form()->isVisible());
  EXPECT_TRUE(Find<QPushButton>(form->progress_form(), "cmdEnd")->isEnabled())
      << "キャンセル stays pressable";
  EXPECT_TRUE(messages.asked().empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RangeFormTest, AProgramThatHangsIsStoppedAndNamedWithItsSlot) {
  auto form = Load();
  // The wait after the second start, 02:00, hangs. It is stopped once and the loop goes no
  // further. The notice names the slot in hourly form, with no minutes.
  launcher.hang_start = 2;
  Set(form.get(), "2024/01/05", "1", "0", "2024/01/05", "5", "0");
  Click(form.get(), "cmdJikkou");
  EXPECT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.stopped, 1);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"2024年01月05日 02時 の再集計で集計が制限時間内に終了しない"
                                     "ため停止しました。再集計を中止します。"});
  EXPECT_FALSE(form->progress_form()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RangeFormTest, AProgramThatCannotStartIsNamedWithItsSlot) {
  auto form = Load();
  // The second start, 02:00, fails. It still counts in started, which makes two, and no third slot
  // is tried.
  launcher.fail_start = 2;
  Set(form.get(), "2024/01/05", "1", "0", "2024/01/05", "5", "0");
  Click(form.get(), "cmdJikkou");
  EXPECT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"2024年01月05日 02時 の再集計で集計を起動できませんでした。"
                                     "再集計を中止します。"});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace velmori
