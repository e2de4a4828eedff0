/*
 * Checks CounterDifference against a table of reading pairs, and CounterMemoryText against
 * readings whose general form is cut at 12 characters. Each table row names its own case, which
 * SCOPED_TRACE attaches to any failure.
 */
#include "core/values/counter.h"

#include <gtest/gtest.h>

namespace velmori {
namespace {

TEST(CounterTest, Difference) {
  struct Case {
    const char* name;
    double previous, current;
    const char* pattern;
    double factor, pulse_max, limit;
    CounterResult::Kind kind;
    const char* text;
    bool wrapped;
  };
  // In the whole-step row, 100.4 and 100.6 show as "100" and "101" under "0", so the increase is 1
  // although the raw one is 0.2. In the wrap row, (500 − 490) + 5 gives 15. In the wrapped-limit
  // row, (99999999 − 99999000) + 500 is 1499, above 1000, so the text is "*" yet wrapped is still
  // true.
  const Case cases[] = {
      {"increase of the shown readings", 1234.56, 1240.10, "0.0", 1, 99999999, 1000,
       CounterResult::kValue, "5.5", false},
      {"steps back within the resolution: not wrapped, negative", 100.4, 100.2, "0", 1, 99999999,
       1000, CounterResult::kNegative, "0", false},
      {"negative keeps the pattern's decimals", 100.444, 100.441, "0.00", 1, 99999999, 1000,
       CounterResult::kNegative, "0.00", false},
      {"small raw increase, shown as a whole step", 100.4, 100.6, "0", 1, 99999999, 1000,
       CounterResult::kValue, "1", false},
      {"wraps at the pulse maximum", 490, 5, "0", 1, 500, 1000, CounterResult::kValue, "15", true},
      {"factor applies to the increase", 100, 110, "0.0", 0.5, 99999999, 1000,
       CounterResult::kValue, "5.0", false},
      {"raw increase above the limit", 0, 1000.2, "0", 1, 99999999, 1000, CounterResult::kInvalid,
       "*", false},
      {"raw increase equal to the limit passes", 0, 1000, "0", 1, 99999999, 1000,
       CounterResult::kValue, "1000", false},
      {"limit is tested after the factor", 0, 1000, "0", 2, 99999999, 1000, CounterResult::kInvalid,
       "*", false},
      {"wrapped increase above the limit", 99999000, 500, "0", 1, 99999999, 1000,
       CounterResult::kInvalid, "*", true},
      {"same reading twice", 1234.5, 1234.5, "0.0", 1, 99999999, 1000, CounterResult::kValue, "0.0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CounterResult r =
        CounterDifference(c.current, c.previous, c.pattern, c.factor, c.pulse_max, c.limit);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.text, c.text);
    // Only kind, text and wrapped are compared; the unformatted increase is not checked here.
    EXPECT_EQ(r.wrapped, c.wrapped);
  }
}

TEST(CounterTest, MemoryTextDropsOnlyDecimals) {
  struct Case {
    double reading;
    const char* text;
  };
  // The cut of 12 counts the minus sign, so -123456.7890123 keeps four decimals where the positive
  // reading keeps five.
  const Case cases[] = {
      {1234.5, "1234.5"},
      {123456.7890123, "123456.78901"},
      {-123456.7890123, "-123456.7890"},
      {12345678901.25, "12345678901"},       // a cut ending in "." drops it
      {123456789012.5, "123456789012"},      // exactly 12 integer digits
      {1234567890123.5, "1234567890123.5"},  // the cut would lose an integer digit
      {123456789012345, "123456789012345"},
      {1.23456789e20, "1.23456789E+20"},  // an exponent is never cut
      {0.000012345678901, "1.2345678901E-05"},
      {99999999, "99999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(CounterMemoryText(c.reading), c.text) << c.reading;
}

}  // namespace
}  // namespace velmori
