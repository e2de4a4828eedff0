/*
 * Checks the three purge-key functions against worked dates, checks that a retention of plus or
 * minus 90 years overflows in each, and checks that an unreadable key of each kind is a type
 * mismatch.
 */
#include "core/periods/purge_key.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

TEST(PurgeKeyTest, ExpiredKeys) {
  struct Case {
    const char* key;
    int16_t years;
    const char* expired;
  };
  const Case days[] = {
      {"2024/3/1", 1, "2023/3/2"},  // 365 days back over a leap day
      {"2024/2/29", 1, "2023/3/1"},  {"2023/3/1", 1, "2022/3/1"},
      {"2024/1/5", 10, "2014/1/7"},  // 3650 days, three leap days short
      {"2024/1/5", 89, "1935/1/27"},
  };
  for (const Case& c : days) EXPECT_EQ(ExpiredDayKey(c.key, c.years), c.expired) << c.key;

  // Every month case lands on the same month one or 89 years back, including a March that follows
  // a leap February.
  const Case months[] = {
      {"2024/5", 1, "2023/5"}, {"2024/3", 1, "2023/3"},    {"2025/3", 1, "2024/3"},
      {"2024/1", 1, "2023/1"}, {"2024/12", 89, "1935/12"},
  };
  for (const Case& c : months) EXPECT_EQ(ExpiredMonthKey(c.key, c.years), c.expired) << c.key;

  EXPECT_EQ(ExpiredYearKey("2024", 1), "2023");
  EXPECT_EQ(ExpiredYearKey("2024", 89), "1935");
}

TEST(PurgeKeyTest, NinetyYearsOverflowsForEveryTable) {
  // -90 fails too, since -90 x 365 = -32850 is below the 16-bit minimum of -32768, just as 32850
  // is above 32767.
  for (int16_t years : {int16_t{90}, int16_t{-90}}) {
    // The unary + turns each captureless lambda into a plain function pointer, so all three have
    // one type and fit in one braced list.
    for (auto expire : {+[](int16_t y) { return ExpiredDayKey("2024/3/1", y); },
                        +[](int16_t y) { return ExpiredMonthKey("2024/3", y); },
                        +[](int16_t y) { return ExpiredYearKey("2024", y); }}) {
      SCOPED_TRACE(years);
      test::ExpectFailure(err::kOverflow, [&] { expire(years); });
    }
  }
}

// 2024/2/30 is a date that does not exist, while the empty month key and the word are keys that
// cannot be parsed at all.
TEST(PurgeKeyTest, UnreadableKeyIsATypeMismatch) {
  for (auto expire :
       {+[] { return ExpiredDayKey("2024/2/30", 1); }, +[] { return ExpiredMonthKey("", 1); },
        +[] { return ExpiredYearKey("two", 1); }}) {
    test::ExpectFailure(err::kTypeMismatch, [&] { expire(); });
  }
}

}  // namespace
}  // namespace velmori
