#include <gtest/gtest.h>

#include <string>

#include "autoprint/hour_minute.h"
#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

TEST(FormatHourMinuteTest, Table) {
  struct Case {
    double minutes;
    int16_t grouping;
    std::string text;
  };
  const Case cases[] = {
      {90, 0, "1:30"},
      {59, 0, "0:59"},
      {0, 0, "0:00"},
      {125, 1, "2:05"},
      {60, 0, "1:00"},
      // Halves go to the even neighbour.
      {2.5, 0, "0:02"},
      {3.5, 0, "0:04"},
      {90.5, 0, "1:30"},
      {91.5, 0, "1:32"},
      {59.4, 0, "0:59"},
      // The rest keeps the sign of the minutes.
      {-90, 0, "-1:-30"},
      {-5, 0, "0:-05"},
      {-60000, 1, "-1000:00"},
      // Hours are grouped from 60000 minutes, and only with grouping on.
      {59999, 1, "999:59"},
      {59999.5, 1, "1000:00"},
      {60000, 1, "1,000:00"},
      {60000, 0, "1000:00"},
      {740730, 1, "12,345:30"},
      {2147483647, 1, "35,791,394:07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatHourMinute(c.minutes, c.grouping), c.text)
        << c.minutes << " grouping " << c.grouping;
  }
}

TEST(FormatHourMinuteTest, MinutesBeyondThe32BitRangeOverflow) {
  for (double minutes : {2147483647.5, -2147483649.0, 1e300}) {
    SCOPED_TRACE(minutes);
    test::ExpectFailure(err::kOverflow, [&] { FormatHourMinute(minutes, 0); });
  }
}

}  // namespace
}  // namespace velmori
