// The weekly CSV file of a daily page.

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
using test::TagSpec;
using V = db::Value;

// The moment is passed straight to ExportWeeklyCsv, so the week each test sees follows from this
// value and not from the real clock.
const DateTime kFriday = At("2024/01/12 09:00:00");  // the week runs 1/5 to 1/11

// The cells of one line of a grid file.
std::vector<std::string> Cells(const std::string& line) {
  // Splits a line at each comma and keeps only the texts in front of one, because every cell of a
  // grid line ends in a comma.
  std::vector<std::string> cells;
  size_t start = 0;
  // For "a,,b," the loop gives "a", "" and "b"; text after the last comma is dropped, as is a line
  // with no comma.
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    cells.push_back(line.substr(start, comma - start));
  }
  return cells;
}

// Each test gets a fresh ExportPlant. The constructor sets the report fields that ExportWeeklyCsv
// reads: the data table, the number of days and the period line.
class WeeklyCsvTest : public ::testing::Test {
 protected:
  WeeklyCsvTest() {
    CurrentReport& r = plant.run.report;
    r.data_table = "D_DDAT";
    // BuildWeeklySheet makes days + 8 grid rows, so 7 gives 15 rows; with the two lines the file
    // puts above the grid, that is 17 lines.
    r.row_count = 7;
    r.period_title = "2024年 1月 11日 木曜日";
    // The weekly box has nobody to answer it in a test.
    unsetenv("DISPLAY");
    // Both the X11 and the Wayland variables are cleared.
    unsetenv("WAYLAND_DISPLAY");
  }

  // Adds a tag and places it by `number` on daily page 1, which is the page the tests export; the
  // returned id is used with Day.
  int64_t Item(int number, TagSpec spec) {
    const int64_t id = plant.AddTag(spec);
    plant.AddDailyItem(1, number, id);
    return id;
  }
  // Stores one day row with a single field. The key must be written as BuildWeeklySheet writes its
  // keys, yyyy/m/d without leading zeros, or the row is never found.
  void Day(int64_t tag, const std::string& key, const std::string& field, const V& value) {
    plant.AddPeriodRow("D_DDAT", tag, key, {{field, value}});
  }

  ExportPlant plant;
};

// The whole file is compared byte for byte with one expected file for each grouping setting. The
// rows below cover skipped values, days outside the week, the summary length limit and an item
// with no valid day.
TEST_F(WeeklyCsvTest, WeeklyFileWithGroupingOffAndOn) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "流量");
  plant.AddHeading("M_UNIT", "単位NO", 2, "m3");
  plant.AddHeading("M_UNIT", "単位NO", 3, "kg");
  plant.SetTitle("日報ページタイトル", 1, "週報 1");
  const int64_t w1 = plant.AddTagWithHeadings({.name = "W1", .pattern = "0.0"}, 2, 1, 1, 2);
  plant.AddDailyItem(1, 1, w1);
  plant.AddPeriodRow("D_DDAT", w1, "2024/1/5", {{"TOTAL", V("1.5")}, {"AVE", V("9.9")}});
  Day(w1, "2024/1/6", "TOTAL", V("2.5"));
  // Both "*" and an empty text are skipped: they give no cell and do not count towards the week's
  // summaries.
  Day(w1, "2024/1/7", "TOTAL", V("*"));
  Day(w1, "2024/1/8", "TOTAL", V(""));
  Day(w1, "2024/1/4", "TOTAL", V("70.0"));   // before the week
  Day(w1, "2024/1/12", "TOTAL", V("80.0"));  // today
  // Last hourly value, no total.
  const int64_t w3 = plant.AddTagWithHeadings(
      {.name = "W3", .rollup = 4, .pattern = "0.00", .total = false}, 1, 1, 1, 3);
  plant.AddDailyItem(1, 3, w3);
  // With rollup 4 the day value is DATA_24, so the TOTAL of 50.00 on this row is ignored.
  plant.AddPeriodRow("D_DDAT", w3, "2024/1/5", {{"DATA_24", V("1.00")}, {"TOTAL", V("50.00")}});
  plant.AddPeriodRow("D_DDAT", w3, "2024/1/10", {{"TOTAL", V("50.00")}});  // DATA_24 Null
  Day(w3, "2024/1/11", "DATA_24", V("3.25"));
  // Operating minutes stay minutes.
  const int64_t w4 = Item(4, {.name = "W4", .kind = kRunTimeTag, .pattern = "0"});
  Day(w4, "2024/1/11", "TOTAL", V("125"));
  // Summaries up to 12 characters are written, longer ones left out.
  const int64_t w7 = Item(7, {.name = "W7", .pattern = "0.00"});
  Day(w7, "2024/1/5", "TOTAL", V("123456789.00"));
  // A day of 0.00 still counts, so W7's minimum is 0 and its average is half its total.
  Day(w7, "2024/1/6", "TOTAL", V("0.00"));
  // SummaryCell keeps texts of at most 12 characters: 123456789.00 has 12, while 1234567890.00 has
  // 13.
  const int64_t w8 = Item(8, {.name = "W8", .pattern = "0.00"});
  Day(w8, "2024/1/5", "TOTAL", V("1234567890.00"));
  // No valid day: no summaries, whatever the flags.
  const int64_t w9 = Item(9, {.name = "W9", .rollup = 1});
  // The only row holds "*", so week.count stays 0 and BuildWeeklySheet writes none of the four
  // summary cells.
  Day(w9, "2024/1/7", "AVE", V("*"));

  // Both passes write the same path, so each file is compared before the next pass replaces it.
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportWeeklyCsv(plant.run, plant.CsvPath("W_24011101.csv"), 1, kFriday);
    EXPECT_EQ(plant.CsvBytes("W_24011101.csv"),
              Expected("weekly_grouping" + std::to_string(grouping) + ".csv"));
  }
  // An empty log shows that neither pass failed.
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(WeeklyCsvTest, TheDayValueIsChosenByTheRollupKind) {
  struct Case {
    int16_t rollup;
    std::string day_cell;
  };
  // A kind the master does not know contributes nothing.
  const Case cases[] = {{0, "10"}, {1, "20"}, {2, "30"}, {3, "40"}, {4, "50"}, {5, ""}};
  for (const Case& c : cases) {
    const int64_t tag = Item(
        c.rollup + 1, {.name = "K" + std::to_string(c.rollup), .rollup = c.rollup, .pattern = "0"});
    // Every tag gets the same five fields on the last day of the week, so only the rollup kind
    // changes what is shown.
    plant.AddPeriodRow("D_DDAT", tag, "2024/1/11",
                       {{"TOTAL", V("10")},
                        {"AVE", V("20")},
                        {"MAX", V("30")},
                        {"MIN", V("40")},
                        {"DATA_24", V("50")}});
  }
  ExportWeeklyCsv(plant.run, plant.CsvPath("W.csv"), 1, kFriday);
  const auto lines = Lines(plant.CsvBytes("W.csv"));
  ASSERT_EQ(lines.size(), 17u);
  const auto day = Cells(lines[12]);  // 11(木)
  const auto total = Cells(lines[13]);
  // The grid is 16 columns wide, and column 0 holds the labels.
  ASSERT_EQ(day.size(), 16u);
  EXPECT_EQ(day[0], "11(木)");
  for (const Case& c : cases) {
    EXPECT_EQ(day[c.rollup + 1], c.day_cell) << c.rollup;
    // With one valid day the total equals that day's value. Kind 5 gives no day value, so the
    // week's count is 0 and there is no total either.
    EXPECT_EQ(total[c.rollup + 1], c.day_cell) << c.rollup;
  }
}

TEST_F(WeeklyCsvTest, DayLabelsAndKeysCrossTheMonth) {
  const int64_t tag = Item(1, {.name = "M", .pattern = "0"});
  Day(tag, "2024/2/25", "TOTAL", V("1"));
  Day(tag, "2024/2/29", "TOTAL", V("2"));
  Day(tag, "2024/3/2", "TOTAL", V("3"));
  Day(tag, "2024/3/3", "TOTAL", V("4"));
  // At 00:10 on 3 March 2024 the week runs from 25 February to 2 March, across the leap day.
  ExportWeeklyCsv(plant.run, plant.CsvPath("W.csv"), 1, At("2024/03/03 00:10:00"));
  const auto lines = Lines(plant.CsvBytes("W.csv"));
  ASSERT_EQ(lines.size(), 17u);
  // Each prefix holds the day label and column 1; its trailing comma keeps a value of 1 from also
  // matching 10.
  const std::vector<std::string> expected = {"25(日),1,", "26(月),,", "27(火),,", "28(水),,",
                                             "29(木),2,", "1(金),,",  "2(土),3,"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[6 + i].substr(0, expected[i].size()), expected[i]);
  }
  // The total is 1 + 2 + 3 = 6; the 4 stored for 3/3 is today's value and is not counted.
  EXPECT_EQ(lines[13].substr(0, std::string("合計,6,").size()), "合計,6,");
}

// Page 5 has no items, so every item column stays empty, but the labels and the 17 lines are still
// written.
TEST_F(WeeklyCsvTest, PageWithoutItemsStillGivesTheFile) {
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportWeeklyCsv(plant.run, plant.CsvPath("W_24011105.csv"), 5, kFriday);
    const auto lines = Lines(plant.CsvBytes("W_24011105.csv"));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "2024年 1月 11日 木曜日");
    std::string empty_row;
    // With grouping on, an empty cell is written as two quotes; with grouping off, it is written
    // as nothing.
    for (int i = 0; i < 16; ++i) empty_row += grouping == 1 ? "\"\"," : ",";
    EXPECT_EQ(lines[2], empty_row);
    EXPECT_EQ(Cells(lines[5])[0], grouping == 1 ? "\"日(曜)\"" : "日(曜)");
    EXPECT_EQ(Cells(lines[16])[0], grouping == 1 ? "\"最小\"" : "最小");
  }
}

TEST_F(WeeklyCsvTest, ABuildFailureShowsTheBoxAndWritesNoFile) {
  Item(1, {.name = "X", .pattern = "0"});
  // BuildWeeklySheet throws on this table. ContainFailure catches the failure and shows the
  // notice, and the earlier file is left as it was.
  plant.run.report.data_table = "D_NONE";  // a table the data database lacks
  plant.Write("csv/W_24011101.csv", "earlier\r\n");
  ExportWeeklyCsv(plant.run, plant.CsvPath("W_24011101.csv"), 1, kFriday);
  EXPECT_EQ(plant.CsvBytes("W_24011101.csv"), "earlier\r\n");
  // The log is converted to CP932 before it is searched for the half-width texts.
  const auto log = Lines(Utf8ToCp932(plant.TodaysLogText()));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("    週報データCSV出力エラー！ ｴﾗｰ番号  3078"), std::string::npos)
      << log[0];
  EXPECT_NE(log[0].find(" でｴﾗｰが発生しました。\r"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("D_NONE"), std::string::npos) << log[0];
  // The contained failure still sets output_failed, which makes RunAutoprint return 1.
  EXPECT_TRUE(plant.run.output_failed);
}

TEST_F(WeeklyCsvTest, AWriterFailureIsLoggedWithoutABox) {
  Item(1, {.name = "X", .pattern = "0"});
  // The folder "missing" is not there, so the sheet builds but WriteGridCsv cannot write it.
  ExportWeeklyCsv(plant.run, plant.CsvPath("missing/W_24011101.csv"), 1, kFriday);
  // Nothing at all is left in the CSV folder.
  EXPECT_EQ(plant.CsvFolderNames(), std::vector<std::string>{});
  const auto log = Lines(Utf8ToCp932(plant.TodaysLogText()));
  // The writer logs two lines and shows no notice, unlike the build failure above.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("    週報データCSV出力エラー   Value:   Index:999"), std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("ｴﾗｰ番号  76"), std::string::npos) << log[1];
  EXPECT_TRUE(plant.run.output_failed);
}

}  // namespace
}  // namespace velmori
