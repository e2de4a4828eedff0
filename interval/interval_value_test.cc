// The numbers an interval row stores: rounded by the tag's pattern, Null
// out of range, and a counter's increase over the slot.

#include "interval/interval_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/tags/raw_data.h"
#include "interval/interval_pulse.h"

namespace velmori {
namespace {

TEST(IntervalValueTest, StoredNumberIsWhatThePatternShows) {
  struct Case {
    double v;
    const char* pattern;
    double stored;
  };
  const Case cases[] = {
      {12.345, "0.0", 12.3}, {0.125, "0.00", 0.13}, {7.5, "0", 8},           {-7.5, "0", -8},
      {2.675, "0.00", 2.68}, {-0.004, "0.00", 0},   {1234.5, "#,##0", 1235}, {0.125, "0.0%", 0.125},
      {42, "", 42},          {1e-7, "0.0000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " " + c.pattern);
    const double stored = StoredIntervalNumber(c.v, c.pattern);
    EXPECT_DOUBLE_EQ(stored, c.stored);
    EXPECT_FALSE(std::signbit(stored) && stored == 0) << "a zero is stored as +0";
  }
}

TEST(IntervalValueTest, RangeBoundsBelongToTheRange) {
  EXPECT_EQ(RangeCheckedIntervalValue(10, 0, 10, "0.0"), db::Value(10.0));
  EXPECT_EQ(RangeCheckedIntervalValue(0, 0, 10, "0.0"), db::Value(0.0));
  EXPECT_TRUE(RangeCheckedIntervalValue(10.01, 0, 10, "0.0").IsNull());
  EXPECT_TRUE(RangeCheckedIntervalValue(-0.01, 0, 10, "0.0").IsNull());
  // The range is tested on the value as read, before rounding.
  EXPECT_TRUE(RangeCheckedIntervalValue(10.04, 0, 10, "0.0").IsNull());
  EXPECT_TRUE(RangeCheckedIntervalValue(5, 10, 0, "0.0").IsNull());
}

TEST(IntervalValueTest, CounterIncreaseOverTheSlot) {
  struct Case {
    const char* what;
    double current, previous;
    const char* pattern;
    double factor, pulse_max, limit;
    std::optional<double> stored;  // nullopt: Null
  };
  const Case cases[] = {
      {"plain", 1012, 1000, "0", 1, 99999999, 1000, 12},
      {"no previous reading", 1012, kMissingValue, "0.0", 1, 99999999, 1000, 0},
      {"wrapped", 5, 9990, "0", 1, 9999, 1000, 14},
      {"wrapped and scaled", 5, 9990, "0", 2, 9999, 1000, 28},
      {"above the limit", 2500, 1000, "0", 1, 99999999, 1000, std::nullopt},
      {"at the limit", 2000, 1000, "0", 1, 99999999, 1000, 1000},
      // Equal once shown, so no wrap; the unformatted increase is negative.
      {"negative below resolution", 100.2, 100.4, "0", 1, 99999999, 1000, 0},
      // The stored increase comes from the readings as they are: 100.6 - 100.4.
      {"unformatted increase", 100.6, 100.4, "0.0", 1, 99999999, 1000, 0.2},
      {"unformatted then rounded", 100.6, 100.4, "0", 1, 99999999, 1000, 0},
      {"scaled", 12, 10, "0.00", 0.5, 99999999, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const db::Value v =
        IntervalCounterValue(c.current, c.previous, c.pattern, c.factor, c.pulse_max, c.limit);
    if (!c.stored) {
      EXPECT_TRUE(v.IsNull());
    } else {
      ASSERT_FALSE(v.IsNull());
      EXPECT_DOUBLE_EQ(v.AsDouble(), *c.stored);
    }
  }
}

}  // namespace
}  // namespace velmori
