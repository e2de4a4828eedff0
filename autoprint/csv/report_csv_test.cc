// The daily, monthly and yearly CSV files of a page.

#include <gtest/gtest.h>

#include <filesystem>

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

// Each test builds its own plant; LayOutDailyPage and SetDaily fill the master rows, period rows
// and report fields that a daily export reads.
class ReportCsvTest : public ::testing::Test {
 protected:
  // Page 1 of the daily layout: a flow (項目NO 1), an operating time (3)
  // and a level without a row on the day (5).
  void LayOutDailyPage() {
    plant.AddHeading("大項目情報", "大項目NO", 2, "流量");
    plant.AddHeading("大項目情報", "大項目NO", 3, "ポンプ");
    plant.AddHeading("中項目情報", "中項目NO", 2, "A系");
    plant.AddHeading("M_UNIT", "単位NO", 2, "m3/h");
    plant.AddHeading("M_UNIT", "単位NO", 3, "分");
    // The four numbers after the spec pick the tag's headings and unit; level's 99 is given no
    // heading row here.
    flow = plant.AddTagWithHeadings({.name = "FLOW", .pattern = "0.0"}, 2, 2, 1, 2);
    run_time =
        plant.AddTagWithHeadings({.name = "RUN", .kind = kRunTimeTag, .pattern = "0"}, 3, 1, 1, 3);
    level = plant.AddTagWithHeadings({.name = "LEVEL", .pattern = "0.00"}, 99, 1, 1, 1);
    plant.AddDailyItem(1, 1, flow);
    plant.AddDailyItem(1, 3, run_time);
    plant.AddDailyItem(1, 5, level);
    plant.SetTitle("日報ページタイトル", 1, "日報 1頁");
    // The daily key is one day before the call's moment, 2024/01/12 09:00 giving 2024/1/11, so
    // these rows are read and the 2024/1/10 row below is not; "*" and "" are stored texts that are
    // no numbers.
    plant.AddPeriodRow("D_DDAT", flow, "2024/1/11",
                       {{"DATA_1", V("12345.6")},
                        {"DATA_2", V("*")},
                        {"DATA_3", V("")},
                        {"DATA_24", V("0.5")},
                        {"TOTAL", V("12346.1")},
                        {"AVE", V("6173.1")},
                        {"MAX", V("12345.6")},
                        {"MIN", V("0.5")}});
    plant.AddPeriodRow("D_DDAT", run_time, "2024/1/11",
                       {{"DATA_1", V("125")},
                        {"DATA_2", V("*")},
                        {"DATA_3", V("")},
                        {"DATA_24", V("60")},
                        {"TOTAL", V("60000")},
                        {"AVE", V("")},
                        {"MAX", V("59999")},
                        {"MIN", V("0")}});
    plant.AddPeriodRow("D_DDAT", flow, "2024/1/10", {{"DATA_1", V("999")}});
    SetDaily();
  }

  void SetDaily() {
    CurrentReport& r = plant.run.report;
    r.kind = ReportKind::kDaily;
    r.data_table = "D_DDAT";
    r.page_query = "日報情報ページ単位抽出";
    r.row_count = 24;
    // The first line is labelled 08:00 but still reads DATA_1.
    r.first_row_label = 8;
    r.period_title = "2024年 1月 11日 木曜日";
  }

  ExportPlant plant;
  int64_t flow = 0, run_time = 0, level = 0;
};

TEST_F(ReportCsvTest, DailyFileWithGroupingOffAndOn) {
  LayOutDailyPage();
  // Grouping changes the value cells, so each setting has its own expected file.
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportPeriodCsv(plant.run, plant.CsvPath("24011101.csv"), 1, At("2024/01/12 09:00:00"));
    EXPECT_EQ(plant.CsvBytes("24011101.csv"),
              Expected("daily_grouping" + std::to_string(grouping) + ".csv"));
  }
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(ReportCsvTest, RowLabelsStartAtTheFirstRowAndWrap) {
  LayOutDailyPage();
  struct Case {
    int16_t first;
    std::vector<std::string> labels;  // the first three and the last
  };
  // Labels wrap after 24: starting at 10 they run 10 to 24, then 1 to 9, so the 24th row is 09:00.
  const Case cases[] = {{1, {"01:00", "02:00", "03:00", "24:00"}},
                        {24, {"24:00", "01:00", "02:00", "23:00"}},
                        {10, {"10:00", "11:00", "12:00", "09:00"}}};
  for (const Case& c : cases) {
    plant.run.report.first_row_label = c.first;
    ExportPeriodCsv(plant.run, plant.CsvPath("d.csv"), 1, At("2024/01/12 09:00:00"));
    const auto lines = Lines(plant.CsvBytes("d.csv"));
    // Six heading lines, 24 row lines and the four summaries; lines[6] is the first row, where the
    // operating time 125 shows as 2:05 and the level, with no row, as an empty cell.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[6].substr(0, 6), c.labels[0] + ",") << c.first;
    EXPECT_EQ(lines[7].substr(0, 6), c.labels[1] + ",") << c.first;
    EXPECT_EQ(lines[8].substr(0, 6), c.labels[2] + ",") << c.first;
    EXPECT_EQ(lines[29].substr(0, 6), c.labels[3] + ",") << c.first;
    // Row r reads DATA_r whatever its label.
    EXPECT_EQ(lines[6].substr(6), "12345.6,2:05,,");
  }
}

TEST_F(ReportCsvTest, AHeadingNumberThatIsNullNamesNoHeading) {
  // Heading 1 has a name here, so a Null read as 1 would show it.
  plant.master().Execute("UPDATE [大項目情報] SET [名称] = 'なし' WHERE [大項目NO] = 1");
  plant.master().Execute("UPDATE [M_UNIT] SET [名称] = '－' WHERE [単位NO] = 1");
  const int64_t one = plant.AddTagWithHeadings({.name = "ONE"}, 1, 1, 1, 1);
  const int64_t none = plant.AddTag({.name = "NONE"});
  plant.master().Execute(
      "UPDATE M_TAG SET [大項目NO] = NULL, [中項目NO] = NULL, [小項目NO] = NULL, "
      "[単位NO] = NULL WHERE TAG_ID = ?",
      {none});
  plant.AddDailyItem(1, 1, one);
  plant.AddDailyItem(1, 2, none);
  SetDaily();
  ExportPeriodCsv(plant.run, plant.CsvPath("d.csv"), 1, At("2024/01/12 09:00:00"));
  const auto lines = Lines(plant.CsvBytes("d.csv"));
  ASSERT_GE(lines.size(), 6u);
  // The label column comes first, then ONE's heading, then NONE's empty one, then the trailing
  // empty cell every line ends with.
  EXPECT_EQ(lines[2], ",なし,,");
  EXPECT_EQ(lines[5], "時,－,,");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(ReportCsvTest, MonthlyFileReadsTheMonthOfTwentySevenDaysAgo) {
  plant.AddHeading("M_UNIT", "単位NO", 2, "kWh");
  const int64_t power = plant.AddTagWithHeadings({.name = "POWER", .pattern = "0"}, 1, 1, 1, 2);
  plant.AddItem("月報情報", 2, 4, power);
  plant.SetTitle("月報ページタイトル", 2, "月報");
  plant.SetTitle("日報ページタイトル", 2, "日報");
  // The monthly key is 27 days before the call: 2023/03/25 minus 27 days is 2023/02/26, so the key
  // is 2023/2 and the 2023/3 row is not read.
  plant.AddPeriodRow("D_MDAT", power, "2023/2",
                     {{"DATA_1", V("1")}, {"DATA_28", V("28")}, {"TOTAL", V("29")}});
  plant.AddPeriodRow("D_MDAT", power, "2023/3", {{"DATA_1", V("77")}});
  CurrentReport& r = plant.run.report;
  r.kind = ReportKind::kMonthly;
  r.data_table = "D_MDAT";
  r.page_query = "月報情報ページ単位抽出";
  r.row_count = 28;
  // 28 rows starting at label 25 run 25 to 28, then wrap to 1 to 24.
  r.first_row_label = 25;
  r.period_title = "2023年 2月";
  ExportPeriodCsv(plant.run, plant.CsvPath("230202.csv"), 2, At("2023/03/25 06:30:00"));

  const auto lines = Lines(plant.CsvBytes("230202.csv"));
  ASSERT_EQ(lines.size(), 6u + 28u + 4u);
  // The title comes from the monthly title table for page 2, not from the daily one also set
  // above.
  EXPECT_EQ(lines[0], "月報");
  EXPECT_EQ(lines[1], "2023年 2月");
  EXPECT_EQ(lines[5], "日,kWh,");
  std::vector<std::string> labels;
  for (int i = 6; i < 34; ++i) labels.push_back(lines[i].substr(0, lines[i].find(',')));
  std::vector<std::string> expected;
  for (int d = 25; d <= 28; ++d) expected.push_back(std::to_string(d));
  for (int d = 1; d <= 24; ++d) expected.push_back(std::to_string(d));
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(lines[6], "25,1,");
  EXPECT_EQ(lines[33], "24,28,");
  // The summaries follow the rows: TOTAL gives 29, and AVE, not given for the row, stays empty.
  EXPECT_EQ(lines[34], "合計,29,");
  EXPECT_EQ(lines[35], "平均,,");
}

TEST_F(ReportCsvTest, YearlyFileReadsTheYearOf365DaysAgo) {
  const int64_t gas = plant.AddTag({.name = "GAS", .pattern = "0.0"});
  plant.AddItem("年報情報", 1, 1, gas);
  // 365 days before 2024/04/01 is 2023/04/02, 2024 being a leap year, so the key is 2023 and the
  // 2024 row is not read.
  plant.AddPeriodRow("D_YDAT", gas, "2023", {{"DATA_1", V("4.0")}, {"DATA_12", V("3.0")}});
  plant.AddPeriodRow("D_YDAT", gas, "2024", {{"DATA_1", V("9.9")}});
  CurrentReport& r = plant.run.report;
  r.kind = ReportKind::kYearly;
  r.data_table = "D_YDAT";
  r.page_query = "年報情報ページ単位抽出";
  r.row_count = 12;
  r.first_row_label = 4;
  r.period_title = "2023年度";
  ExportPeriodCsv(plant.run, plant.CsvPath("2301.csv"), 1, At("2024/04/01 06:30:00"));

  const auto lines = Lines(plant.CsvBytes("2301.csv"));
  ASSERT_EQ(lines.size(), 6u + 12u + 4u);
  EXPECT_EQ(lines[0], "");  // the page has no title row
  EXPECT_EQ(lines[5], "月,,");
  // Row r still reads DATA_r: DATA_1 sits under label 4, DATA_10 under label 1 and DATA_12 under
  // label 3.
  EXPECT_EQ(lines[6], "4,4.0,");
  EXPECT_EQ(lines[7], "5,,");
  EXPECT_EQ(lines[14], "12,,");
  EXPECT_EQ(lines[15], "1,,");
  EXPECT_EQ(lines[17], "3,3.0,");
}

TEST_F(ReportCsvTest, PageWithoutItemsWritesNoFile) {
  LayOutDailyPage();
  plant.Write("csv/24011102.csv", "earlier run\r\n");
  // Pages 2 and 3 have no items, so the export returns before building a file: the earlier file
  // stays, none is created and nothing is logged.
  ExportPeriodCsv(plant.run, plant.CsvPath("24011102.csv"), 2, At("2024/01/12 09:00:00"));
  ExportPeriodCsv(plant.run, plant.CsvPath("24011103.csv"), 3, At("2024/01/12 09:00:00"));
  EXPECT_EQ(plant.CsvBytes("24011102.csv"), "earlier run\r\n");
  EXPECT_FALSE(plant.CsvExists("24011103.csv"));
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(ReportCsvTest, AFailureKeepsTheEarlierFileAndIsLogged) {
  LayOutDailyPage();
  // A folder that does not exist: no file.
  ExportPeriodCsv(plant.run, plant.CsvPath("missing/24011101.csv"), 1, At("2024/01/12 09:00:00"));
  // The failed save creates no folder either, and its failure gives the first two log lines.
  EXPECT_FALSE(std::filesystem::exists(plant.Path("csv/missing")));

  // An operating time that is no number fails in the middle of the file
  // (of the next run: a run reads the period once).
  plant.data().Execute("UPDATE D_DDAT SET DATA_5 = 'abc' WHERE TAG_ID = ?", {run_time});
  plant.NewRun();
  plant.Write("csv/24011101.csv", "complete earlier file\r\n");
  // The failure comes while the cell texts are built, before file.Save, so the complete earlier
  // file is left untouched.
  ExportPeriodCsv(plant.run, plant.CsvPath("24011101.csv"), 1, At("2024/01/12 09:00:00"));
  EXPECT_EQ(plant.CsvBytes("24011101.csv"), "complete earlier file\r\n");
  EXPECT_EQ(plant.CsvFolderNames(), std::vector<std::string>{"24011101.csv"});

  const auto log = Lines(Utf8ToCp932(plant.TodaysLogText()));
  // Two lines per failure: the error text line, then the line with the error number, 76 for the
  // missing folder and 13 for the text that is no number.
  ASSERT_EQ(log.size(), 4u);
  for (int i : {0, 2}) {
    EXPECT_NE(log[i].find("    CSVファイル作成エラー   Value:   Index:999"), std::string::npos)
        << log[i];
  }
  for (int i : {1, 3}) {
    EXPECT_NE(log[i].find(" でｴﾗｰが発生しました。\r"), std::string::npos) << log[i];
  }
  EXPECT_NE(log[1].find("    ｴﾗｰ番号  76"), std::string::npos) << log[1];
  EXPECT_NE(log[3].find("    ｴﾗｰ番号  13"), std::string::npos) << log[3];
}

TEST_F(ReportCsvTest, FreeTextThatWouldSplitACellIsQuoted) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "ポンプ,1");
  plant.AddHeading("中項目情報", "中項目NO", 2, "8\" 管");
  plant.AddHeading("M_UNIT", "単位NO", 2, "m3\r\n/h");
  const int64_t tag = plant.AddTagWithHeadings({.name = "T", .pattern = "0"}, 2, 2, 1, 2);
  plant.AddDailyItem(1, 1, tag);
  plant.SetTitle("日報ページタイトル", 1, "A,B \"C\"");
  plant.AddPeriodRow("D_DDAT", tag, "2024/1/11", {{"DATA_1", V("5")}});
  SetDaily();
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportPeriodCsv(plant.run, plant.CsvPath("q.csv"), 1, At("2024/01/12 09:00:00"));
    const std::string text = Cp932ToUtf8(plant.CsvBytes("q.csv"));
    // Texts holding a comma, a quote or a line break are quoted, and the quotes inside them are
    // doubled.
    EXPECT_EQ(text.substr(0, text.find("08:00")),
              "\"A,B \"\"C\"\"\"\r\n"
              "2024年 1月 11日 木曜日\r\n"
              ",\"ポンプ,1\",\r\n"
              ",\"8\"\" 管\",\r\n"
              ",,\r\n"
              "時,\"m3\r\n/h\",\r\n");
    // With grouping on, value cells are quoted even when, as 5, they hold no separator; with
    // grouping off they are written bare.
    EXPECT_NE(text.find(grouping == 1 ? "08:00,\"5\",\r\n" : "08:00,5,\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmori
