/*
 * Drives RunSlotLoop against a scripted launcher whose clock moves only when the loop sleeps or
 * waits for a program, so every time limit is reached in a known number of steps. Each test sets
 * the flags to read, the failing starts, the run lengths or the moment キャンセル is pressed, runs the
 * loop through the fixture's Run, and compares the launcher's log, counters and the result. The
 * fixture keeps one launcher for the whole test, so its clock, read count and start count carry
 * over when a test runs the loop twice.
 */
#include "reaggregate/slot_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace velmori {
namespace {

using End = SlotLoopResult::End;

// The world as the loop sees it, scripted: what each read of the flag
// finds, which starts fail, and a log of what the loop did in order.
class FakeLauncher : public SlotLauncher {
 public:
  // Reads take these values in turn; once they are used up, every read
  // finds `settled`.
  std::deque<std::string> flags;
  // The value every read finds once the scripted flags are used up; "1" here models a flag left up
  // for good.
  std::string settled = "0";
  // Numbered across every Run of the test, since the start count is never reset.
  std::set<int> failing_starts;  // by the start's number, from 1
  std::map<int, int> run_ms;     // how long a start's program runs (by its number); 0 if not set
  // Matched against the running read count, which also carries over between runs; 0 never matches
  // because the count is raised before the compare.
  int failing_read = 0;          // this read (from 1) throws, as a file that cannot be read

  std::vector<std::string> log;

  bool Start(const std::string& command_line) override {
    ++starts_;
    // Logged rather than asserted, so any exact log comparison fails if the loop ever starts a
    // program before the last one ended or was stopped.
    if (running_) log.push_back("FAULT: started while the last program runs");
    if (failing_starts.count(starts_) > 0) {
      log.push_back("start failed " + command_line);
      return false;
    }
    running_ = true;
    log.push_back("start " + command_line);
    return true;
  }
  bool WaitUntilEnded(std::chrono::milliseconds limit) override {
    const int ms = static_cast<int>(limit.count());
    const int run = run_ms.count(starts_) > 0 ? run_ms[starts_] : 0;
    // A program longer than the limit uses up the whole limit on the clock and stays running,
    // which is what makes the loop call Stop; otherwise the clock moves by the run length, 0 when
    // unset.
    if (run > ms) {
      clock_ms += ms;
      log.push_back("still running");
      return false;
    }
    clock_ms += run;
    running_ = false;
    log.push_back("ended");
    return true;
  }
  void Stop() override {
    running_ = false;
    log.push_back("stopped");
  }
  std::string ReadRunningFlag() override {
    // The count goes up before the check, so the throwing read still counts toward cancel_at_read.
    if (++reads_ == failing_read) {
      throw Failure(err::kPermissionDenied, "profile", "VELMORI.ini unreadable");
    }
    std::string value = settled;
    // Scripted values are taken first, in order; an empty string from the deque, as in the
    // missing-key test, is read like any other value.
    if (!flags.empty()) {
      value = flags.front();
      flags.pop_front();
    }
    log.push_back("flag " + value);
    return value;
  }
  void Sleep(std::chrono::milliseconds pause) override {
    const int ms = static_cast<int>(pause.count());
    slept_ms += ms;
    clock_ms += ms;
    // Consecutive pauses log one "sleep", so the log shows where the loop waited and slept_ms
    // shows for how long.
    if (log.empty() || log.back() != "sleep") log.push_back("sleep");
  }
  std::chrono::milliseconds Clock() override { return std::chrono::milliseconds(clock_ms); }
  int reads() const { return reads_; }

  int slept_ms = 0;
  // Only Sleep and WaitUntilEnded move it; the loop's reads and starts take no time.
  int64_t clock_ms = 0;

 private:
  int starts_ = 0;
  int reads_ = 0;
  bool running_ = false;
};

class SlotLoopTest : public ::testing::Test {
 protected:
  SlotLoopResult Run(ReaggregateMode mode, DateTime first, DateTime last,
                     SlotLoopSettings settings = {}) {
    SlotLoopView view;
    // Each progress text goes both into progress and into the log, so the log shows where each
    // slot begins.
    view.show_progress = [&](const std::string& text) {
      progress.push_back(text);
      launcher.log.push_back("show " + text);
    };
    view.cancel_requested = [&] {
      // Starts are counted from the log, which a test may clear between runs, but reads come from
      // the launcher's running total; the second cancel test adds the reads already made for that
      // reason.
      return (cancel_after >= 0 && launcher_starts() >= cancel_after) ||
             (cancel_at_read > 0 && launcher.reads() >= cancel_at_read);
    };
    return RunSlotLoop(mode, first, last, "/lx", launcher, view, settings);
  }
  int launcher_starts() const {
    int n = 0;
    // "start failed" lines do not count, since they lack the quote after "start ".
    for (const std::string& line : launcher.log) n += line.starts_with("start \"");
    return n;
  }

  FakeLauncher launcher;
  std::vector<std::string> progress;
  int cancel_after = -1;    // pressed once this many programs were started
  int cancel_at_read = -1;  // pressed once the flag was read this many times
};

TEST_F(SlotLoopTest, EachSlotWaitsForItsProgramThenForTheFlag) {
  // Right after each start the flag still shows the last run's "0"; only the
  // end of the child tells that the program has ended.
  const SlotLoopResult r =
      Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 2));
  EXPECT_EQ(r.end, End::kDone);
  EXPECT_EQ(r.started, 2);
  // Each slot reads the flag twice: once before the start, where only "1" holds it, and once after
  // the program ended, where only "0" lets it go.
  EXPECT_EQ(launcher.log, (std::vector<std::string>{
                              "show 2024年01月05日 01時 データ再集計中・・・",
                              "flag 0",
                              "start \"/lx/集計\" 2024/01/05 01:00:00",
                              "ended",
                              "flag 0",
                              "show 2024年01月05日 02時 データ再集計中・・・",
                              "flag 0",
                              "start \"/lx/集計\" 2024/01/05 02:00:00",
                              "ended",
                              "flag 0",
                          }));
}

// The slots a range runs: each mode steps by its slot, the end is
// included, and a start equal to the end is one slot.
TEST_F(SlotLoopTest, EachModeStepsByItsSlotAndIncludesTheEnd) {
  using M = ReaggregateMode;
  const struct {
    const char* name;
    M mode;
    DateTime first, last;
    std::vector<std::string> arguments;
  } cases[] = {
      {"three hours",
       M::kReports,
       MakeDateTime(2024, 1, 5, 1),
       MakeDateTime(2024, 1, 5, 3),
       {"2024/01/05 01:00:00", "2024/01/05 02:00:00", "2024/01/05 03:00:00"}},
      {"hours across midnight",
       M::kReports,
       MakeDateTime(2024, 1, 5, 23),
       MakeDateTime(2024, 1, 6, 1),
       {"2024/01/05 23:00:00", "2024/01/06 00:00:00", "2024/01/06 01:00:00"}},
      {"half hours across midnight",
       M::kHalfHour,
       MakeDateTime(2024, 1, 5, 23, 30),
       MakeDateTime(2024, 1, 6, 0, 30),
       {"2024/01/05 23:30:00", "2024/01/06 00:00:00", "2024/01/06 00:30:00"}},
      {"five minutes",
       M::kFiveMinute,
       MakeDateTime(2024, 1, 5, 10, 25),
       MakeDateTime(2024, 1, 5, 10, 35),
       {"2024/01/05 10:25:00", "2024/01/05 10:30:00", "2024/01/05 10:35:00"}},
      {"start equals end: one slot",
       M::kHalfHour,
       MakeDateTime(2024, 2, 29, 12),
       MakeDateTime(2024, 2, 29, 12),
       {"2024/02/29 12:00:00"}},
      {"an end between two slots is not run",
       M::kHalfHour,
       MakeDateTime(2024, 1, 5, 10),
       MakeDateTime(2024, 1, 5, 10, 59),
       {"2024/01/05 10:00:00", "2024/01/05 10:30:00"}},
      {"across a month and a year",
       M::kReports,
       MakeDateTime(2023, 12, 31, 23),
       MakeDateTime(2024, 1, 1, 0),
       {"2023/12/31 23:00:00", "2024/01/01 00:00:00"}},
  };
  for (const auto& c : cases) {
    launcher.log.clear();
    // The launcher is shared by all cases; only its log is cleared, so the arguments come from
    // this case's starts alone.
    EXPECT_EQ(Run(c.mode, c.first, c.last).end, End::kDone) << c.name;
    std::vector<std::string> arguments;
    for (const std::string& line : launcher.log) {
      // The arguments are what follows the quoted program path.
      if (line.starts_with("start \"")) arguments.push_back(line.substr(line.find("\" ") + 2));
    }
    EXPECT_EQ(arguments, c.arguments) << c.name;
  }
}

TEST_F(SlotLoopTest, WaitsWhileTheFlagIsUp) {
  // Before the start another program runs; after the end, the 30-minute run
  // that fivecount started at 10:30 holds the flag for a while.
  launcher.flags = {"1", "1", "0", "1", "1", "0"};
  const SlotLoopResult r = Run(ReaggregateMode::kFiveMinute, MakeDateTime(2024, 1, 5, 10, 30),
                               MakeDateTime(2024, 1, 5, 10, 30));
  EXPECT_EQ(r.end, End::kDone);
  EXPECT_EQ(launcher.log, (std::vector<std::string>{
                              "show 2024年01月05日 10時 30分 データ再集計中・・・",
                              "flag 1",
                              "flag 1",
                              "sleep",
                              "flag 0",
                              "start \"/lx/fivecount\" 2024/01/05 10:30:00",
                              "ended",
                              "flag 1",
                              "sleep",
                              "flag 1",
                              "sleep",
                              "flag 0",
                          }));
  EXPECT_EQ(launcher.slept_ms, 300);
}

TEST_F(SlotLoopTest, AMissingKeyDoesNotHoldTheStartButNeverEndsAWait) {
  // An empty read is not "1", so the start goes ahead at once, but it is not "0" either, so the
  // wait after the program keeps polling until "0".
  launcher.flags = {"", "", "", "0"};
  const SlotLoopResult r =
      Run(ReaggregateMode::kHalfHour, MakeDateTime(2024, 1, 5, 10), MakeDateTime(2024, 1, 5, 10));
  EXPECT_EQ(r.end, End::kDone);
  EXPECT_EQ(launcher.log,
            (std::vector<std::string>{"show 2024年01月05日 10時 00分 データ再集計中・・・", "flag ",
                                      "start \"/lx/halfcount\" 2024/01/05 10:00:00", "ended",
                                      "flag ", "sleep", "flag ", "sleep", "flag 0"}));
}

TEST_F(SlotLoopTest, AProgramThatCannotStartStopsTheLoopAtItsSlot) {
  launcher.failing_starts = {2};
  // The first slot, 23:30, runs; the second start, at 00:00 of the next day, fails, so two
  // progress texts were shown and one program was started.
  const SlotLoopResult r = Run(ReaggregateMode::kHalfHour, MakeDateTime(2024, 1, 5, 23, 30),
                               MakeDateTime(2024, 1, 6, 0, 30));
  EXPECT_EQ(r.end, End::kStartFailed);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 6));
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(launcher.log.back(), "start failed \"/lx/halfcount\" 2024/01/06 00:00:00");
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kHalfHour, r),
            "2024年01月06日 00時 00分 の再集計でhalfcountを起動できませんでした。"
            "再集計を中止します。");
}

TEST_F(SlotLoopTest, AFlagThatStaysUpStopsTheLoopAfterTheLimit) {
  const SlotLoopSettings settings{.flag_poll = std::chrono::milliseconds(100),
                                  .slot_limit = std::chrono::seconds(1)};
  launcher.settled = "1";
  // Up after the program ended: the program never lowered it.
  launcher.flags = {"0"};
  // The deadline is taken before waiting for the program, which ends at once here; the flag then
  // stays "1" through ten polls of 100 ms until the clock reaches 1000.
  SlotLoopResult r = Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1),
                         MakeDateTime(2024, 1, 5, 3), settings);
  EXPECT_EQ(r.end, End::kFlagStuck);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 1));
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(launcher.slept_ms, 1000);
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r),
            "2024年01月05日 01時 の再集計で集計処理の終了を確認できませんでした。"
            "再集計を中止します。");

  // Up before the start: nothing is started.
  launcher.log.clear();
  launcher.slept_ms = 0;
  // The clock continues from 1000, but the wait before a start takes its deadline from the clock
  // as it reads then, so it again takes ten polls.
  r = Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 2), MakeDateTime(2024, 1, 5, 3),
          settings);
  EXPECT_EQ(r.end, End::kFlagStuck);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 2));
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(launcher.slept_ms, 1000);
}

TEST_F(SlotLoopTest, AProgramStillRunningAtTheLimitIsStoppedAndTheLoopStops) {
  const SlotLoopSettings settings{.flag_poll = std::chrono::milliseconds(100),
                                  .slot_limit = std::chrono::seconds(1)};
  // The second start hangs; the first ran in no time, so the clock reads exactly the one-second
  // limit used up by the wait.
  launcher.run_ms = {{2, 1'000'000}};  // hangs
  const SlotLoopResult r = Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1),
                               MakeDateTime(2024, 1, 5, 3), settings);
  EXPECT_EQ(r.end, End::kStopped);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 2));
  EXPECT_EQ(r.started, 2);
  EXPECT_EQ(launcher.clock_ms, 1000);
  EXPECT_EQ(std::vector<std::string>(launcher.log.end() - 3, launcher.log.end()),
            (std::vector<std::string>{"start \"/lx/集計\" 2024/01/05 02:00:00", "still running",
                                      "stopped"}));
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r),
            "2024年01月05日 02時 の再集計で集計が制限時間内に終了しないため停止しました。"
            "再集計を中止します。");
}

TEST_F(SlotLoopTest, TheLimitCoversTheProgramsRunAndTheFlagAfterIt) {
  const SlotLoopSettings settings{.flag_poll = std::chrono::milliseconds(100),
                                  .slot_limit = std::chrono::seconds(1)};
  // The program uses 700 ms of the one-second limit; the flag wait shares the deadline taken at
  // the start, so only three polls fit before 1000 ms.
  launcher.run_ms = {{1, 700}};
  launcher.flags = {"0"};  // before the start
  launcher.settled = "1";  // up after the end
  const SlotLoopResult r = Run(ReaggregateMode::kHalfHour, MakeDateTime(2024, 1, 5, 1),
                               MakeDateTime(2024, 1, 5, 2), settings);
  EXPECT_EQ(r.end, End::kFlagStuck);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 1));
  EXPECT_EQ(launcher.slept_ms, 300) << "the rest of the slot's limit";
}

TEST_F(SlotLoopTest, CancelEndsAWaitForTheFlag) {
  // The slot's program was killed and left the flag up: キャンセル ends the
  // wait, and the notice names the slot whose end was not seen.
  launcher.flags = {"0"};
  launcher.settled = "1";
  // Read 1 is before the start, reads 2 and 3 are in the wait after it, each followed by a pause;
  // at read 4 キャンセル ends the wait, which after a program counts as kFlagStuck.
  cancel_at_read = 4;
  SlotLoopResult r =
      Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 3));
  EXPECT_EQ(r.end, End::kFlagStuck);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 1));
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(launcher.slept_ms, 200);
  EXPECT_EQ(launcher.log.back(), "flag 1") << "a last look at the flag";
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r),
            "2024年01月05日 01時 の再集計で集計処理の終了を確認できませんでした。"
            "再集計を中止します。");

  // Another program's flag before the start: nothing of the slot has begun,
  // and the loop just ends.
  launcher.log.clear();
  launcher.slept_ms = 0;
  // Reads so far are 4, so キャンセル comes at read 7: read 5 is the check before the start, read 6
  // waits with one pause, and read 7 cancels before anything was started.
  cancel_at_read = launcher.reads() + 3;
  r = Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 2), MakeDateTime(2024, 1, 5, 3));
  EXPECT_EQ(r.end, End::kCancelled);
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(launcher.slept_ms, 100);
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r), "");
}

TEST(SlotLimitTest, TenMinutesOrFourTimesAPacedHourlyRun) {
  const struct {
    int64_t tags;
    int64_t limit_ms;
  } cases[] = {
      {0, 600'000},
      {5'000, 600'000},  // a paced run takes 150 s
      {5'001, 600'120},
      {32'766, 3'931'920},  // the most a tag master holds
      {-1, 600'000},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int>::max() / 120 * 120},
  };
  // kSlotLimitPerTag is 120 ms: 5,000 tags give exactly the ten-minute floor, one more adds 120
  // ms, a negative count clamps to 0, and the largest count clamps to INT_MAX / 120 tags, so the
  // limit stays within an int of milliseconds.
  for (const auto& c : cases) EXPECT_EQ(SlotLimit(c.tags).count(), c.limit_ms) << c.tags;
}

TEST_F(SlotLoopTest, AFailureOnTheWayStopsTheLoopAndSaysWhat) {
  // Reads 1 and 2 belong to the first slot; the loop had already moved result.slot to 02:00 when
  // read 3 threw, so the notice names that slot and ends with the thrown error's text.
  launcher.failing_read = 3;  // the first read of the second slot
  const SlotLoopResult r =
      Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 3));
  EXPECT_EQ(r.end, End::kFailed);
  EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 2));
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r),
            "2024年01月05日 02時 の再集計に失敗しました。再集計を中止します。\n"
            "profile: VELMORI.ini unreadable (70)");
}

TEST_F(SlotLoopTest, CancelStopsAfterTheSlotThatIsRunning) {
  // The cancel check at the top of the second slot finds one start in the log; the first slot's
  // wait for "0" ended at its first read, which never asks for キャンセル.
  cancel_after = 1;  // pressed while the first slot's program runs
  const SlotLoopResult r =
      Run(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 3));
  EXPECT_EQ(r.end, End::kCancelled);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(launcher.log.back(), "flag 0") << "the slot ran to its end";
  EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r), "");
}

}  // namespace
}  // namespace velmori
