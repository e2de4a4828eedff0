#include "reaggregate/reaggregate_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/format.h"

namespace velmori {
namespace {

std::vector<std::string> Arguments(ReaggregateMode mode, DateTime first, DateTime last) {
  std::vector<std::string> out;
  for (DateTime slot : SlotSequence(mode, first, last)) out.push_back(SlotArgument(mode, slot));
  return out;
}

TEST(SlotSequenceTest, EachModeStepsByItsSlotAndIncludesTheEnd) {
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
    EXPECT_EQ(Arguments(c.mode, c.first, c.last), c.arguments) << c.name;
  }
  // Seconds (and, hourly, minutes) a start might carry are dropped by the
  // first step, as the loop reads the next slot back from its argument.
  EXPECT_EQ(NextSlot(M::kReports, MakeDateTime(2024, 1, 5, 1, 20, 15)),
            MakeDateTime(2024, 1, 5, 2));
  EXPECT_EQ(NextSlot(M::kFiveMinute, MakeDateTime(2024, 1, 5, 1, 20, 15)),
            MakeDateTime(2024, 1, 5, 1, 25));
}

TEST(SlotTextTest, CommandLinesAndProgressTextsPerMode) {
  const DateTime slot = MakeDateTime(2024, 1, 5, 13, 30);
  const DateTime hour = MakeDateTime(2024, 1, 5, 13);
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
  EXPECT_TRUE(FiveMinuteModeOffered("1"));
  for (const char* flag : {"", "0", " 1", "01", "2"}) {
    EXPECT_FALSE(FiveMinuteModeOffered(flag)) << "\"" << flag << "\"";
  }
}

}  // namespace
}  // namespace velmori
