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
