/*
 * Checks the pure helpers of the re-aggregation modes: how each mode steps from one slot to the
 * next, the command line and progress text it builds for a slot, and the hour and minute choices
 * its form offers, including when the five-minute mode is offered at all.
 */
#include "reaggregate/reaggregate_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/format.h"

namespace velmori {
namespace {

TEST(NextSlotTest, DropsWhatTheArgumentDoesNotCarry) {
  using M = ReaggregateMode;
  // Seconds (and, hourly, minutes) a start might carry are dropped by the
  // first step, as the loop reads the next slot back from its argument.
  EXPECT_EQ(NextSlot(M::kReports, MakeDateTime(2024, 1, 5, 1, 20, 15)),
            MakeDateTime(2024, 1, 5, 2));
  // Five-minute stepping keeps the hour and minute: 01:20:15 loses its 15 seconds and moves on by
  // five minutes to 01:25:00.
  EXPECT_EQ(NextSlot(M::kFiveMinute, MakeDateTime(2024, 1, 5, 1, 20, 15)),
            MakeDateTime(2024, 1, 5, 1, 25));
}

TEST(SlotTextTest, CommandLinesAndProgressTextsPerMode) {
  const DateTime slot = MakeDateTime(2024, 1, 5, 13, 30);
  const DateTime hour = MakeDateTime(2024, 1, 5, 13);
  // The folder and the program name are quoted together, so a folder with a space such as "/opt/my
  // lx" still reaches the program as one path; the slot follows as yyyy/mm/dd hh:mm:ss.
  EXPECT_EQ(SlotCommandLine(ReaggregateMode::kReports, "/opt/lx", hour),
            "\"/opt/lx/集計\" 2024/01/05 13:00:00");
  EXPECT_EQ(SlotCommandLine(ReaggregateMode::kHalfHour, "/opt/my lx", slot),
            "\"/opt/my lx/halfcount\" 2024/01/05 13:30:00");
  EXPECT_EQ(SlotCommandLine(ReaggregateMode::kFiveMinute, "/opt/lx", slot),
            "\"/opt/lx/fivecount\" 2024/01/05 13:30:00");
  EXPECT_EQ(ProgressText(ReaggregateMode::kReports, hour),
            "2024年01月05日 13時 データ再集計中・・・");
  EXPECT_EQ(ProgressText(ReaggregateMode::kHalfHour, slot),
            "2024年01月05日 13時 30分 データ再集計中・・・");
  EXPECT_EQ(ProgressText(ReaggregateMode::kFiveMinute, slot),
            "2024年01月05日 13時 30分 データ再集計中・・・");
}

TEST(ModeItemsTest, HoursMinutesAndTheFiveMinuteOffer) {
  const std::vector<std::string> hours = HourItems();
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours.front(), "1");
  EXPECT_EQ(hours.back(), "24");
  EXPECT_EQ(MinuteItems(ReaggregateMode::kReports), (std::vector<std::string>{"0", "30"}));
  EXPECT_EQ(MinuteItems(ReaggregateMode::kHalfHour), (std::vector<std::string>{"0", "30"}));
  EXPECT_EQ(MinuteItems(ReaggregateMode::kFiveMinute),
            (std::vector<std::string>{"0", "5", "10", "15", "20", "25", "30", "35", "40", "45",
                                      "50", "55"}));
  // Only the exact text "1" offers the mode: no trimming, leading zero or other value counts.
  EXPECT_TRUE(FiveMinuteModeOffered("1"));
  for (const char* flag : {"", "0", " 1", "01", "2"}) {
    EXPECT_FALSE(FiveMinuteModeOffered(flag)) << "\"" << flag << "\"";
  }
}

}  // namespace
}  // namespace velmori
