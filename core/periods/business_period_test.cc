#include "core/periods/business_period.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

struct Case {
  DateTime slot_end;
  int16_t hour, day, month;  // configured starts H, D, M
  const char* day_key;
  int16_t hour_slot;
  const char* month_key;
  int16_t slot_count;
  int16_t day_slot;
  const char* year_key;
  int16_t month_slot;
};

void Check(const Case& c) {
  SCOPED_TRACE(ToIsoText(c.slot_end) + " H" + std::to_string(c.hour) + " D" +
               std::to_string(c.day) + " M" + std::to_string(c.month));
  const BusinessPeriods p = ComputeBusinessPeriods(c.slot_end, {c.hour, c.day, c.month});
  EXPECT_EQ(p.day_key, c.day_key);
  EXPECT_EQ(p.hour_slot, c.hour_slot);
  EXPECT_EQ(p.month_key, c.month_key);
  EXPECT_EQ(p.month_slot_count, c.slot_count);
  EXPECT_EQ(p.day_slot, c.day_slot);
  EXPECT_EQ(p.year_key, c.year_key);
  EXPECT_EQ(p.month_slot, c.month_slot);
}

TEST(BusinessPeriodTest, PlantExamples) {
  const Case cases[] = {
      // Calendar periods: the hour ending at midnight closes the day before,
      // here the leap day, so February is summarised over 29 days.
      {MakeDateTime(2024, 3, 1, 0), 1, 1, 1, "2024/2/29", 24, "2024/2", 29, 29, "2024", 2},
      // Business day from 08:00, month from the 21st, year from April: the
      // 07:00 hour still closes the 4th; December began the business month.
      {MakeDateTime(2024, 1, 5, 7), 8, 21, 4, "2024/1/4", 24, "2023/12", 31, 15, "2023", 9},
      {MakeDateTime(2024, 1, 5, 8), 8, 21, 4, "2024/1/5", 1, "2023/12", 31, 16, "2023", 9},
      {MakeDateTime(2024, 1, 25, 10), 8, 21, 4, "2024/1/25", 3, "2024/1", 31, 5, "2023", 10},
      {MakeDateTime(2024, 3, 10, 7), 8, 5, 1, "2024/3/9", 24, "2024/3", 31, 5, "2024", 3},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BusinessPeriodTest, DayBoundaries) {
  const Case cases[] = {
      // H = 24: every hour closes the business day before its date.
      {MakeDateTime(2024, 3, 10, 0), 24, 1, 1, "2024/3/9", 1, "2024/3", 31, 9, "2024", 3},
      {MakeDateTime(2024, 3, 10, 23), 24, 1, 1, "2024/3/9", 24, "2024/3", 31, 9, "2024", 3},
      // H = 1: the calendar day, 01:00 opens it.
      {MakeDateTime(2024, 3, 10, 1), 1, 1, 1, "2024/3/10", 1, "2024/3", 31, 10, "2024", 3},
      // Only the hour of slot_end counts.
      {MakeDateTime(2024, 3, 10, 7, 30, 15), 8, 5, 1, "2024/3/9", 24, "2024/3", 31, 5, "2024", 3},
      // Before and after the first hour of a business day the month row is
      // the same and is summarised over the same 31 cells.
      {MakeDateTime(2024, 3, 10, 9), 8, 5, 1, "2024/3/10", 2, "2024/3", 31, 6, "2024", 3},
      // The business day before the month's first day reaches back over
      // the month end into the month before.
      {MakeDateTime(2024, 3, 1, 7), 8, 1, 1, "2024/2/29", 24, "2024/2", 29, 29, "2024", 2},
      // The year's last hour with calendar periods belongs to the old year.
      {MakeDateTime(2024, 1, 1, 0), 1, 1, 1, "2023/12/31", 24, "2023/12", 31, 31, "2023", 12},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BusinessPeriodTest, MonthAndYearBoundaries) {
  const Case cases[] = {
      // The day before the configured day: last column of the business
      // month that began in the month before, counted over that month's
      // length (February 2023 has 28 days).
      {MakeDateTime(2023, 3, 20, 12), 1, 21, 4, "2023/3/20", 12, "2023/2", 28, 28, "2022", 11},
      {MakeDateTime(2023, 3, 21, 12), 1, 21, 4, "2023/3/21", 12, "2023/3", 31, 1, "2022", 12},
      // The business year turns with the first business day of its month.
      {MakeDateTime(2024, 4, 20, 23), 1, 21, 4, "2024/4/20", 23, "2024/3", 31, 31, "2023", 12},
      {MakeDateTime(2024, 4, 21, 1), 1, 21, 4, "2024/4/21", 1, "2024/4", 30, 1, "2024", 1},
      // January with the business month from the 25th: the previous year's
      // December, and a year that began in April of the year before.
      {MakeDateTime(2024, 1, 24, 5), 1, 25, 4, "2024/1/24", 5, "2023/12", 31, 31, "2023", 9},
      // Day 25 starts, the largest the settings offer; year from December.
      {MakeDateTime(2024, 12, 24, 12), 1, 25, 12, "2024/12/24", 12, "2024/11", 30, 30, "2023", 12},
      {MakeDateTime(2024, 12, 25, 12), 1, 25, 12, "2024/12/25", 12, "2024/12", 31, 1, "2024", 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BusinessPeriodTest, SlotArithmeticIs16Bit) {
  test::ExpectFailure(err::kOverflow, [&] {
    ComputeBusinessPeriods(MakeDateTime(2024, 3, 10, 23), {-32767, 1, 1});
  });
}

TEST(BusinessPeriodTest, KeysAreUnpaddedAndReadBack) {
  EXPECT_EQ(DayKey(MakeDateTime(2024, 1, 5, 13, 20)), "2024/1/5");
  EXPECT_EQ(MonthKey(2024, 1), "2024/1");
  EXPECT_EQ(YearKey(2024), "2024");
  EXPECT_EQ(ParseDayKey("2024/2/29"), MakeDateTime(2024, 2, 29));
  EXPECT_EQ(ParseDayKey("2024/12/31"), MakeDateTime(2024, 12, 31));
  EXPECT_EQ(ParseMonthKey("2024/5"), MakeDateTime(2024, 5, 1));

  for (const char* bad :
       {"", "2023/2/29", "2024/13/1", "2024/1", "2024/1/5 ", "2024-1-5", "abcd/1/1"}) {
    SCOPED_TRACE(bad);
    test::ExpectFailure(err::kTypeMismatch, [&] { ParseDayKey(bad); });
  }
  EXPECT_THROW(ParseMonthKey("2024/5/1"), Failure);
  EXPECT_THROW(ParseMonthKey("2024"), Failure);
}

}  // namespace
}  // namespace velmori
