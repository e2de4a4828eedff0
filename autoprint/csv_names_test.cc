/*
 * Checks CsvFilePath and PeriodTitleOf against fixed run moments. The cases cover the prefix and
 * back-dating of each file kind, page padding, the folder passed through unchanged, and western
 * against era years.
 */
#include "autoprint/csv_names.h"

#include <gtest/gtest.h>

namespace velmori {
namespace {

TEST(CsvFilePathTest, NamesByFileAndPage) {
  const DateTime run = MakeDateTime(2024, 3, 5, 6, 30);
  // Ten past midnight on New Year's Day puts yesterday, the day 27 back and the day 365 back all
  // in 2023.
  const DateTime new_year = MakeDateTime(2024, 1, 1, 0, 10);
  const struct {
    CsvFileKind file;
    DateTime now;
    int16_t page;
    const char* path;
  } cases[] = {
      {CsvFileKind::kDaily, run, 3, "/csv/24030403.csv"},
      {CsvFileKind::kWeekly, run, 3, "/csv/W_24030403.csv"},
      {CsvFileKind::kHalfHour, run, 3, "/csv/30Min_24030403.csv"},
      {CsvFileKind::kFiveMinute, run, 3, "/csv/5Min_24030403.csv"},
      {CsvFileKind::kRawFiveMinute, run, 3, "/csv/F_24030403.csv"},
      // 27 days back: 7 February; 365 days back: 6 March 2023.
      {CsvFileKind::kMonthly, run, 3, "/csv/240203.csv"},
      {CsvFileKind::kYearly, run, 3, "/csv/2303.csv"},
      {CsvFileKind::kDaily, run, 12, "/csv/24030412.csv"},
      {CsvFileKind::kDaily, run, 105, "/csv/240304105.csv"},
      {CsvFileKind::kDaily, new_year, 1, "/csv/23123101.csv"},
      {CsvFileKind::kMonthly, new_year, 1, "/csv/231201.csv"},
      {CsvFileKind::kYearly, new_year, 1, "/csv/2301.csv"},
  };
  for (const auto& c : cases) {
    // A failing case is reported by its expected path.
    EXPECT_EQ(CsvFilePath("/csv", c.file, c.now, c.page), c.path) << c.path;
  }
}

TEST(CsvFilePathTest, FolderIsTakenAsItStands) {
  const DateTime run = MakeDateTime(2024, 3, 5, 6, 30);
  // The folder's trailing slash is kept, so the path holds two slashes in a row.
  EXPECT_EQ(CsvFilePath("/data/CSV/", CsvFileKind::kDaily, run, 1), "/data/CSV//24030401.csv");
  // A drive-style folder gets only "/" and the name added to it.
  EXPECT_EQ(CsvFilePath("D:", CsvFileKind::kDaily, run, 1), "D:/24030401.csv");
  // A folder name that is not ASCII passes through byte for byte.
  EXPECT_EQ(CsvFilePath("/データ", CsvFileKind::kYearly, run, 1), "/データ/2301.csv");
}

TEST(PeriodTitleTest, WesternAndEraYears) {
  using enum ReportKind;
  const DateTime run = MakeDateTime(2024, 3, 5, 6, 30);
  // The daily cases show yesterday, the monthly cases the month 27 days back and the yearly cases
  // the year 365 days back.
  const struct {
    ReportKind kind;
    DateTime now;
    // This field is an int16_t, while PeriodTitleOf takes a bool, so any non-zero value, -1
    // included, picks the western year.
    int16_t western;
    const char* title;
  } cases[] = {
      {kDaily, run, 1, "2024年 3月 4日 月曜日"},
      {kDaily, run, 0, "令和 6年 3月 4日 月曜日"},
      {kDaily, run, -1, "2024年 3月 4日 月曜日"},
      {kMonthly, run, 1, "2024年 2月"},
      {kMonthly, run, 0, "令和 6年 2月"},
      {kYearly, run, 1, "2023年度"},
      {kYearly, run, 0, "令和 5年度"},
      // Yesterday across the change of era.
      {kDaily, MakeDateTime(2019, 5, 1, 1, 0), 0, "平成 31年 4月 30日 火曜日"},
      {kDaily, MakeDateTime(2019, 5, 2, 1, 0), 0, "令和 1年 5月 1日 水曜日"},
  };
  // The last two cases put yesterday on either side of the era change, so the new era's first year
  // is shown as 1.
  for (const auto& c : cases) {
    EXPECT_EQ(PeriodTitleOf(c.kind, c.now, c.western), c.title) << c.title;
  }
}

}  // namespace
}  // namespace velmori
