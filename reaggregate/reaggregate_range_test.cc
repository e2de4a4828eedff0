#include "reaggregate/reaggregate_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmori {
namespace {

TEST(RangePointTest, Table) {
  const struct {
    RangeBoxes boxes;
    std::optional<DateTime> expected;
  } cases[] = {
      {{"2024/01/05", "13", "30"}, MakeDateTime(2024, 1, 5, 13, 30)},
      {{"2024/1/5", "1", "0"}, MakeDateTime(2024, 1, 5, 1)},
      {{" 2024/01/05 ", "1", "0"}, MakeDateTime(2024, 1, 5, 1)},
      // Hour 24 is the next midnight; the minute is not used.
      {{"2024/01/31", "24", "30"}, MakeDateTime(2024, 2, 1)},
      {{"2024/12/31", "24", "0"}, MakeDateTime(2025, 1, 1)},
      {{"2024/02/28", "24", "55"}, MakeDateTime(2024, 2, 29)},
      {{"abc", "1", "0"}, std::nullopt},
      {{"abc", "24", "0"}, std::nullopt},
      {{"", "1", "0"}, std::nullopt},
      {{"2024/02/30", "1", "0"}, std::nullopt},
      {{"2024/01/05 10:00", "1", "0"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RangePoint(c.boxes), c.expected)
        << c.boxes.date << " " << c.boxes.hour << ":" << c.boxes.minute;
  }
}

TEST(CheckRangeTest, VerdictsInOrder) {
  const RangeBoxes one{"2024/01/05", "1", "0"};
  const RangeBoxes three{"2024/01/05", "3", "0"};
  const RangeBoxes bad{"abc", "1", "0"};
  int looked = 0;
  auto running = [&] {
    ++looked;
    return true;
  };
  auto idle = [&] {
    ++looked;
    return false;
  };

  const RangeCheck ok = CheckRange(one, three, idle);
  EXPECT_EQ(ok.verdict, RangeVerdict::kRun);
  EXPECT_EQ(ok.start, MakeDateTime(2024, 1, 5, 1));
  EXPECT_EQ(ok.end, MakeDateTime(2024, 1, 5, 3));
  EXPECT_EQ(CheckRange(one, one, idle).verdict, RangeVerdict::kRun);
  EXPECT_EQ(CheckRange(one, three, running).verdict, RangeVerdict::kAggregationRunning);
  EXPECT_EQ(looked, 3);

  // A broken range never waits for the look at 集計.
  looked = 0;
  EXPECT_EQ(CheckRange(three, one, running).verdict, RangeVerdict::kNotARange);
  EXPECT_EQ(CheckRange(bad, one, running).verdict, RangeVerdict::kFailed);
  EXPECT_EQ(CheckRange(one, bad, running).verdict, RangeVerdict::kFailed);
  EXPECT_EQ(looked, 0);
  // One half hour before the start: already broken.
  EXPECT_EQ(CheckRange({"2024/01/05", "2", "0"}, {"2024/01/05", "1", "30"}, idle).verdict,
            RangeVerdict::kNotARange);

  EXPECT_EQ(RangeNotice(RangeVerdict::kNotARange), "再集計する範囲が正しくありません");
  EXPECT_EQ(RangeNotice(RangeVerdict::kAggregationRunning),
            "現在集計処理が動作しています。しばらくたってから再度実行して下さい。");
  EXPECT_EQ(RangeNotice(RangeVerdict::kFailed), "再集計に失敗しました。");
}

// The aggregation programs refuse a slot outside the years 100 to 9999 on
// their command line, each in the error log alone: the range is refused
// before the look at 集計, and by the slot the boxes name, so hour 24 of
// the last day of 9999 is out and hour 24 of the last day of 99 is in.
TEST(CheckRangeTest, SlotsOutsideTheProgramsYearsAreRefusedBeforeTheLook) {
  const struct {
    RangeBoxes start, end;
    RangeVerdict verdict;
  } cases[] = {
      {{"0050/01/05", "1", "0"}, {"2024/01/05", "1", "0"}, RangeVerdict::kYearOutOfRange},
      {{"2024/01/05", "1", "0"}, {"0050/01/05", "1", "0"}, RangeVerdict::kYearOutOfRange},
      {{"0099/12/31", "23", "0"}, {"0100/01/01", "1", "0"}, RangeVerdict::kYearOutOfRange},
      {{"9999/12/31", "23", "0"}, {"9999/12/31", "24", "0"}, RangeVerdict::kYearOutOfRange},
      {{"10000/01/05", "1", "0"}, {"10000/01/05", "1", "0"}, RangeVerdict::kFailed},
      {{"0099/12/31", "24", "0"}, {"0100/01/01", "1", "0"}, RangeVerdict::kRun},
      {{"9999/12/31", "1", "0"}, {"9999/12/31", "23", "0"}, RangeVerdict::kRun},
  };
  for (const auto& c : cases) {
    int looked = 0;
    const RangeCheck check = CheckRange(c.start, c.end, [&] {
      ++looked;
      return false;
    });
    EXPECT_EQ(check.verdict, c.verdict)
        << c.start.date << " " << c.start.hour << " ~ " << c.end.date << " " << c.end.hour;
    EXPECT_EQ(looked, c.verdict == RangeVerdict::kRun ? 1 : 0) << c.start.date;
  }
  EXPECT_EQ(RangeNotice(RangeVerdict::kYearOutOfRange),
            "再集計する日付は100年から9999年までの範囲で指定して下さい。");
}

TEST(IsAggregationRunningTest, PausesOnlyWhenNothingRuns) {
  std::vector<int64_t> pauses;
  auto pause = [&](std::chrono::milliseconds wait) { pauses.push_back(wait.count()); };
  EXPECT_TRUE(IsAggregationRunning([] { return true; }, pause));
  EXPECT_TRUE(pauses.empty());
  EXPECT_FALSE(IsAggregationRunning([] { return false; }, pause));
  EXPECT_EQ(pauses, std::vector<int64_t>{3000});
}

}  // namespace
}  // namespace velmori
