// The half-hour and five-minute CSV files of a daily page.

#include <gtest/gtest.h>

#include "autoprint/csv/exporters.h"
#include "autoprint/testing/report_test_plant.h"
#include "core/tags/tag_fields.h"

namespace velmori {
namespace {

using test::At;
using test::Expected;
using test::ExportPlant;
using test::Lines;
using V = db::Value;

// Yesterday of this moment, 2024/01/05, is the day every file in these tests reports.
const DateTime kRun = At("2024/01/06 10:00:00");  // yesterday is 2024/01/05

class IntervalCsvTest : public ::testing::Test {
 protected:
  // Every test reports the same day, so the period line is fixed. 48 rows match the half-hour
  // slots; the five-minute test sets 288 instead.
  IntervalCsvTest() {
    plant.run.report.period_title = "2024年 1月 5日 金曜日";
    plant.run.report.row_count = 48;
  }
  ExportPlant plant;
};

TEST_F(IntervalCsvTest, HalfHourFileWithGroupingOffAndOn) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "ボイラ");
  plant.AddHeading("M_UNIT", "単位NO", 2, "t/h");
  plant.AddHeading("M_UNIT", "単位NO", 3, "分");
  const int64_t a = plant.AddTagWithHeadings({.name = "A", .pattern = "0.0"}, 2, 1, 1, 2);
  const int64_t r =
      plant.AddTagWithHeadings({.name = "R", .kind = kRunTimeTag, .pattern = "0"}, 1, 1, 1, 3);
  const int64_t p = plant.AddTag({.name = "P", .pattern = "0.00"});
  plant.AddDailyItem(1, 2, a);
  plant.AddDailyItem(1, 4, r);
  plant.AddDailyItem(1, 7, p);
  // The slots at 01/04 23:30 and 01/06 00:00 lie on either side of yesterday, and WriteIntervalCsv
  // reads only yesterday's. The Null at 01/05 23:30 gives an empty cell and is left out of the
  // aggregates.
  plant.AddSlot("D_30DAT", a, "2024/01/04 23:30", V(5.0));
  plant.AddSlot("D_30DAT", a, "2024/01/05 00:00", V(1234.5));
  plant.AddSlot("D_30DAT", a, "2024/01/05 07:30", V(12.5));
  plant.AddSlot("D_30DAT", a, "2024/01/05 23:30", V());
  plant.AddSlot("D_30DAT", a, "2024/01/06 00:00", V(999.0));
  plant.AddSlot("D_30DAT", r, "2024/01/05 00:30", V(25.0));
  plant.AddSlot("D_30DAT", r, "2024/01/05 01:00", V(455.0));
  plant.AddSlot("D_30DAT", p, "2024/01/05 12:00", V(3.0));
  // The five-minute table of the same day is not read.
  plant.AddSlot("D_5DAT", a, "2024/01/05 00:30", V(7.0));
  plant.run.report.data_table = "D_30DAT";
  // Both settings write the same path; the second export replaces the first file, and each result
  // is compared before that.
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportHalfHourCsv(plant.run, plant.CsvPath("30Min_24010501.csv"), 1, kRun);
    EXPECT_EQ(plant.CsvBytes("30Min_24010501.csv"),
              Expected("half_hour_grouping" + std::to_string(grouping) + ".csv"));
  }
  // An empty log shows that neither setting hit a failure inside ContainFailure.
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(IntervalCsvTest, FiveMinuteFileWithGroupingOffAndOn) {
  plant.AddHeading("M_UNIT", "単位NO", 2, "m3");
  const int64_t f = plant.AddTagWithHeadings({.name = "F", .pattern = "0.0"}, 1, 1, 1, 2);
  plant.AddDailyItem(1, 1, f);
  plant.SetTitle("日報ページタイトル", 1, "5分");
  plant.AddSlot("D_5DAT", f, "2024/01/05 00:00", V(1.0));
  // A Null slot, and the slots with no row between 00:05 and 00:55, both give empty cells.
  plant.AddSlot("D_5DAT", f, "2024/01/05 00:05", V());
  plant.AddSlot("D_5DAT", f, "2024/01/05 00:55", V(2.0));
  plant.AddSlot("D_5DAT", f, "2024/01/05 01:00", V(3.0));
  plant.AddSlot("D_5DAT", f, "2024/01/05 23:55", V(4.0));
  // This slot ends at the following midnight, so it belongs to the next day and must not appear.
  plant.AddSlot("D_5DAT", f, "2024/01/06 00:00", V(100.0));
  plant.run.report.data_table = "D_5DAT";
  // 288 is 24 hours times the twelve five-minute slots of each hour.
  plant.run.report.row_count = 288;
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportFiveMinuteCsv(plant.run, plant.CsvPath("5Min_24010501.csv"), 1, kRun);
    EXPECT_EQ(plant.CsvBytes("5Min_24010501.csv"),
              Expected("five_minute_grouping" + std::to_string(grouping) + ".csv"));
  }
}

TEST_F(IntervalCsvTest, PageWithoutItemsAndFailures) {
  const int64_t f = plant.AddTag({.name = "F"});
  plant.AddDailyItem(1, 1, f);
  // An earlier file sits at page 2's target. Page 2 has no items, so WriteIntervalCsv returns
  // before saving: the earlier file stays as it was, and nothing is logged.
  plant.Write("csv/30Min_24010502.csv", "earlier\r\n");
  plant.run.report.data_table = "D_30DAT";
  ExportHalfHourCsv(plant.run, plant.CsvPath("30Min_24010502.csv"), 2, kRun);
  EXPECT_EQ(plant.CsvBytes("30Min_24010502.csv"), "earlier\r\n");
  EXPECT_EQ(plant.TodaysLogText(), "");

  // A table that cannot be read: no file, two log lines with the file's
  // own message.
  plant.run.report.data_table = "D_NONE";
  // Reading the data table fails here. ContainFailure catches the failure, marks the run as failed
  // and logs it with the file's own message through ReportRunFailure.
  ExportHalfHourCsv(plant.run, plant.CsvPath("30Min_24010501.csv"), 1, kRun);
  ExportFiveMinuteCsv(plant.run, plant.CsvPath("5Min_24010501.csv"), 1, kRun);
  // Only page 2's earlier file is in the folder: neither failed export left its target or a
  // temporary file.
  EXPECT_EQ(plant.CsvFolderNames(), std::vector<std::string>{"30Min_24010502.csv"});
  const auto log = Lines(Utf8ToCp932(plant.TodaysLogText()));
  // Each failure writes two lines, its message with the value and then the error number line, so
  // two failures give four.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NE(log[0].find("    30分CSVファイル作成エラー   Value:"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("ｴﾗｰ番号 "), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("    5分CSVファイル作成エラー   Value:"), std::string::npos) << log[2];
  EXPECT_NE(log[3].find("ｴﾗｰ番号 "), std::string::npos) << log[3];
}

}  // namespace
}  // namespace velmori
