// The two builds, their slots, the hour-before row dates and the chain, as
// tables of the rules that tell fivecount and halfcount apart.

#include "interval/interval_build.h"

#include <gtest/gtest.h>

#include "interval/interval_chain.h"
#include "interval/testing/interval_test_plant.h"
#include "platform/base/error.h"
#include "platform/text/format.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

using test::At;

// Formats with seconds, so the seconds fivecount keeps show in comparisons.
std::string Text(DateTime t) { return FormatDateTime(t, "yyyy/mm/dd hh:nn:ss"); }

TEST(IntervalBuildTest, EachIntervalHasItsTableTextsAndNextProgram) {
  const IntervalBuild& five = IntervalBuildFor(5);
  const IntervalBuild& half = IntervalBuildFor(30);
  EXPECT_EQ(five.minutes, 5);
  EXPECT_EQ(five.program, "fivecount");
  EXPECT_EQ(five.table, "D_5DAT");
  EXPECT_EQ(five.main_phase_text, "5ﾒｲﾝDBの集計保存エラー発生");
  EXPECT_EQ(five.backup_phase_text, "5ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生");
  EXPECT_EQ(five.raw_failure_message, "fivecount RawDataGetValueエラー発生");
  EXPECT_EQ(half.minutes, 30);
  EXPECT_EQ(half.program, "halfcount");
  EXPECT_EQ(half.table, "D_30DAT");
  EXPECT_EQ(half.main_phase_text, "30ﾒｲﾝDBの集計保存エラー発生");
  EXPECT_EQ(half.backup_phase_text, "30ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生");
  EXPECT_EQ(half.raw_failure_message, "halfcount RawDataGetValueエラー発生");
  // 60 minutes is no interval build.
  test::ExpectFailure(err::kInvalidProcedureCall, [&] { IntervalBuildFor(60); });
}

TEST(IntervalBuildTest, SlotAndHalfFlagByBuild) {
  struct Case {
    int minutes;
    const char* at;
    const char* slot_end;
    int16_t half_flag;
  };
  // fivecount keeps 10:07 and 10:05:30 as given. Only minute 0 or 30 sets half_flag 30, whatever
  // the seconds (10:30:30). halfcount's flag names the half it rounded to: 30 from 10:30 to 10:59,
  // 0 for full hours including midnight.
  const Case cases[] = {
      {5, "2024/01/05 10:07:00", "2024/01/05 10:07:00", 0},
      {5, "2024/01/05 10:30:00", "2024/01/05 10:30:00", 30},
      {5, "2024/01/05 11:00:00", "2024/01/05 11:00:00", 30},
      {5, "2024/01/06 00:00:00", "2024/01/06 00:00:00", 30},
      {5, "2024/01/05 10:05:30", "2024/01/05 10:05:30", 0},  // an argument keeps its seconds
      {5, "2024/01/05 10:30:30", "2024/01/05 10:30:30", 30},
      {30, "2024/01/05 11:00:40", "2024/01/05 11:00:00", 0},
      {30, "2024/01/05 10:59:00", "2024/01/05 10:30:00", 30},
      {30, "2024/01/05 10:45:00", "2024/01/05 10:30:00", 30},
      {30, "2024/01/05 10:29:59", "2024/01/05 10:00:00", 0},
      {30, "2024/01/06 00:00:00", "2024/01/06 00:00:00", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.at);
    const IntervalSlot slot = SlotOf(IntervalBuildFor(c.minutes), At(c.at));
    EXPECT_EQ(Text(slot.end), c.slot_end);
    EXPECT_EQ(slot.half_flag, c.half_flag);
  }
}

TEST(IntervalBuildTest, TheClockGivesItsMinuteWithoutSeconds) {
  // Pins the clock at 10:07:40, and the expected 10:07:00 shows the seconds dropped. The clock is
  // set to DateTime{-1} after the check.
  SetNowForTest(At("2024/01/05 10:07:40"));
  EXPECT_EQ(Text(CurrentMinute()), "2024/01/05 10:07:00");
  SetNowForTest(DateTime{-1});
}

TEST(IntervalBuildTest, HourBeforeRowsAreDatedOneSlotEarlier) {
  struct Case {
    int minutes;
    const char* slot_end;
    const char* row_date;
  };
  // Each case subtracts N, including across midnight, the leap day 2024/02/29 and the new year.
  // 00:03 gives 23:58 because fivecount slots are not rounded.
  const Case cases[] = {
      {5, "2024/01/05 10:05:00", "2024/01/05 10:00:00"},
      {5, "2024/01/06 00:00:00", "2024/01/05 23:55:00"},
      {5, "2024/01/06 00:03:00", "2024/01/05 23:58:00"},
      {5, "2024/03/01 00:00:00", "2024/02/29 23:55:00"},
      {30, "2024/01/05 11:00:00", "2024/01/05 10:30:00"},
      {30, "2024/01/05 00:30:00", "2024/01/05 00:00:00"},
      {30, "2024/01/01 00:00:00", "2023/12/31 23:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.slot_end);
    EXPECT_EQ(Text(HourBeforeRowDate(IntervalBuildFor(c.minutes), At(c.slot_end))), c.row_date);
  }
}

TEST(IntervalChainTest, WhoStartsWhom) {
  struct Case {
    int minutes;
    const char* at;
    bool had_argument;
    std::optional<std::string> next;
  };
  // fivecount chains only at half_flag 30, with or without an argument, and passes the slot with
  // seconds zeroed (10:30:30 becomes 10:30:00). halfcount starts 集計 only at half_flag 0 and only
  // without an argument, with no slot appended.
  const Case cases[] = {
      {5, "2024/01/05 10:05:00", false, std::nullopt},
      {5, "2024/01/05 10:25:00", true, std::nullopt},
      {5, "2024/01/05 10:55:00", false, std::nullopt},
      {5, "2024/01/05 10:30:00", false, "halfcount 2024/01/05 10:30:00"},
      {5, "2024/01/05 10:30:00", true, "halfcount 2024/01/05 10:30:00"},
      {5, "2024/01/05 11:00:00", false, "halfcount 2024/01/05 11:00:00"},
      {5, "2024/01/06 00:00:00", true, "halfcount 2024/01/06 00:00:00"},
      {5, "2024/01/05 10:30:30", true, "halfcount 2024/01/05 10:30:00"},
      {30, "2024/01/05 11:00:40", false, "集計"},
      {30, "2024/01/06 00:00:00", false, "集計"},
      {30, "2024/01/05 11:00:00", true, std::nullopt},
      {30, "2024/01/05 10:59:00", false, std::nullopt},
      {30, "2024/01/05 10:30:00", false, std::nullopt},
      {30, "2024/01/05 10:45:00", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.at + (c.had_argument ? " arg" : ""));
    const IntervalBuild& build = IntervalBuildFor(c.minutes);
    EXPECT_EQ(ChainCommandLine(build, SlotOf(build, At(c.at)), c.had_argument), c.next);
  }
}

}  // namespace
}  // namespace velmori
