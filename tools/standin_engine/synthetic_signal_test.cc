/*
 * Checks the synthetic readings against what the header promises. A reading must be fixed by the
 * tag's name and minute alone. Analog values, counters, run states and hourly amounts must keep
 * their ranges and daily shapes over three days of minutes. LoadCollectedTags must pick out the
 * collected tags of a fixture's master database, in TAG order and with their limits.
 */
#include "tools/standin_engine/synthetic_signal.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/testing/plant_fixture.h"

namespace velmori {
namespace {

// Three days from a Friday morning: weekdays, a midnight, a weekend.
const DateTime kStart = MakeDateTime(2024, 1, 5);
// Three days come to 4320 minutes, so each hour of the day is sampled three times. At one minute
// in four hundred, about eleven of them are expected to be missing.
constexpr int kMinutes = 3 * 1440;

TEST(SyntheticSignalTest, AReadingDependsOnlyOnTheTagAndTheMinute) {
  const SignalTag a{.name = "FLOW_01", .min = 0, .max = 1000};
  SignalTag renamed = a;
  renamed.name = "FLOW_02";
  const DateTime t = MakeDateTime(2024, 1, 5, 10, 30);
  // Adding 59 seconds keeps the instant inside the 10:30 minute, and SignalValue uses nothing of
  // the time but MinuteOf, so the readings match. The renamed copy differs only through the seed
  // that Fnv1a takes from the name.
  EXPECT_EQ(SignalValue(a, t), SignalValue(a, AddSeconds(t, 59)));
  EXPECT_NE(SignalValue(a, t), SignalValue(a, AddMinutes(t, 1)));
  EXPECT_NE(SignalValue(a, t), SignalValue(renamed, t));
}

TEST(SyntheticSignalTest, AnalogValuesStayInRangeFollowTheDayAndLoseTheOddMinute) {
  // All three tags are expected to read analog values. Analog stays within 0.14 to 0.82 of the
  // span: a level of 0.42 to 0.54, plus or minus a swing of up to 0.22, drift of 0.04 and noise of
  // 0.02. For TEMP that is about -10.9 to 33.3.
  for (const SignalTag& tag : {SignalTag{.name = "TEMP", .min = -20, .max = 45},
                               SignalTag{.name = "KW", .collection_kind = 2, .min = 0, .max = 2000},
                               SignalTag{.name = "LEVEL",
                               .tag_kind = kHourBeforeTag,
                               .collection_kind = 0,
                               .min = 0,
                               .max = 5}}) {
    SCOPED_TRACE(tag.name);
    int missing = 0;
    double night = 0, afternoon = 0;
    for (int i = 0; i < kMinutes; ++i) {
      const DateTime t = AddMinutes(kStart, i);
      const double v = SignalValue(tag, t);
      EXPECT_EQ(v == kMissingValue, SignalMissing(tag, t));
      if (v == kMissingValue) {
        ++missing;
        continue;
      }
      EXPECT_GE(v, tag.min);
      EXPECT_LE(v, tag.max);
      const int hour = (i % 1440) / 60;
      // DailyShape bottoms near 03:00 and peaks near 15:00 (day fractions 0.125 and 0.625), moved
      // by at most 0.05 of a day per tag. These three-hour windows therefore straddle the trough
      // and the crest.
      if (hour >= 2 && hour < 5) night += v;
      if (hour >= 13 && hour < 16) afternoon += v;
    }
    EXPECT_GT(afternoon, night);
    // 4320 minutes at one in four hundred is about eleven, and the bounds of 1 and 43 leave room
    // for chance.
    EXPECT_GE(missing, 1);
    EXPECT_LE(missing, kMinutes / 100);
  }
}

// With a span of 3000 and a factor of 0.5, the rate is floor(3000 * 0.4 / 0.5 / 60) = 40 counts a
// minute. That is about 2400 an hour, and at most about 3600 at the day's peak, which is 1800
// after the factor. With pulse_max at 20000 the counter rolls over roughly every eight hours.
TEST(SyntheticSignalTest, CountersRiseRollOverAndStayWithinTheHourlyLimit) {
  // A counter that rolls over a few times in three days, with a factor.
  const SignalTag tag{.name = "KWH",
                      .tag_kind = kPulseTag,
                      .collection_kind = 0,
                      .min = 0,
                      .max = 3000,
                      .pulse_max = 20000,
                      .factor = 0.5};
  int rollovers = 0;
  double previous = -1, hour_start = -1;
  for (int i = 0; i <= kMinutes; ++i) {
    const double v = SignalValue(tag, AddMinutes(kStart, i));
    if (v == kMissingValue) continue;
    EXPECT_EQ(v, std::floor(v));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, tag.pulse_max);
    if (previous >= 0 && v < previous) {
      // Only a rollover takes it back: a minute's rise across the top.
      EXPECT_LT(tag.pulse_max - previous + v, 200) << previous << " -> " << v;
      ++rollovers;
    }
    previous = v;
    if (i % 60 == 0) {
      if (hour_start >= 0) {
        // An hour's rise stays far below pulse_max, so a value under the hour's start means one
        // rollover, and the counts across the top are added back.
        const double rise = v >= hour_start ? v - hour_start : tag.pulse_max - hour_start + v;
        EXPECT_GT(rise, 0);
        EXPECT_LE(rise * tag.factor, tag.max) << "hour " << i / 60;
      }
      hour_start = v;
    }
  }
  EXPECT_GE(rollovers, 2);
}

// RunState draws each quarter hour with a chance of 0.85 from 07:00 to 19:00 and 0.2 otherwise,
// ignoring the range, so about four times as many running minutes fall by day. RAIN is expected to
// read per-minute amounts whose hourly rate lies between 0.05 and 0.65 of its span, 1.5 to 19.5 of
// 30.
TEST(SyntheticSignalTest, OperatingTagsRunMostlyByDayAndSumsStayInRange) {
  const SignalTag run{.name = "PUMP", .tag_kind = kRunTimeTag, .collection_kind = 4, .max = 60};
  const SignalTag rain{.name = "RAIN", .collection_kind = 4, .min = 0, .max = 30};
  int day_running = 0, night_running = 0;
  for (int h = 0; h < kMinutes / 60; ++h) {
    double sum = 0;
    for (int m = 0; m < 60; ++m) {
      const DateTime t = AddMinutes(kStart, h * 60 + m);
      const double r = SignalValue(run, t);
      EXPECT_TRUE(r == 0 || r == 1 || r == kMissingValue) << r;
      if (r == 1) ((h % 24 >= 7 && h % 24 < 19) ? day_running : night_running)++;
      const double v = SignalValue(rain, t);
      if (v != kMissingValue) sum += v;
    }
    EXPECT_GE(sum, rain.min);
    EXPECT_LE(sum, rain.max);
  }
  EXPECT_GT(day_running, 2 * night_running);
}

TEST(SyntheticSignalTest, CollectedTagsComeInTagOrderWithTheirSettings) {
  // Tags are added out of name order and include kinds the loader is expected to skip, so the
  // result checks both the filter and the TAG order.
  test::PlantFixture plant;
  plant.AddTag({.name = "B_pulse",
                .kind = kPulseTag,
                .collection = 0,
                .min = 0,
                .max = 500,
                .factor = 0.1,
                .pulse_max = 9999});
  plant.AddTag({.name = "C_calc", .kind = kCalcTag});
  plant.AddTag({.name = "A_flow", .min = 10, .max = 20});
  plant.AddTag({.name = "D_manual", .collection = kManualCollection});
  plant.AddTag({.name = "E_excel", .kind = kExcelResultTag});
  plant.AddTag({.name = "F_odbc", .kind = kOdbcTag});
  plant.AddTag({.name = "G_run", .kind = kRunTimeTag, .collection = 4});
  // Limits left Null by hand take the defaults.
  plant.master().Execute(
      "UPDATE M_TAG SET 最小値 = NULL, 最大値 = NULL, パルスMAX = NULL, 換算係数 = NULL "
      "WHERE TAG = 'G_run'");

  const std::vector<SignalTag> tags = LoadCollectedTags(plant.master());
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0].name, "A_flow");
  EXPECT_EQ(tags[0].min, 10);
  EXPECT_EQ(tags[0].max, 20);
  EXPECT_EQ(tags[1].name, "B_pulse");
  EXPECT_EQ(tags[1].tag_kind, kPulseTag);
  EXPECT_EQ(tags[1].collection_kind, 0);
  EXPECT_EQ(tags[1].pulse_max, 9999);
  EXPECT_EQ(tags[1].factor, 0.1);
  // G_run's Null limits fall back to the loader's defaults: max 100 and factor 1.
  EXPECT_EQ(tags[2].name, "G_run");
  EXPECT_EQ(tags[2].max, 100);
  EXPECT_EQ(tags[2].factor, 1);
}

}  // namespace
}  // namespace velmori
