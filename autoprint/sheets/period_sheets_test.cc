// Daily, monthly and yearly sheets on a recording engine: the frame of a
// sheet, its row labels, date heading, seal boxes and the printer error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoprint/sheets/sheet_frame.h"
#include "autoprint/sheets/sheet_printers.h"
#include "autoprint/sheets/testing/recording_engine.h"
#include "autoprint/testing/report_test_plant.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

using test::At;
using test::CallsStartingWith;
using test::ExportPlant;
using test::RecordingEngine;
using V = db::Value;
using enum ReportKind;

// The per-kind table names a test needs: the layout table holding items, the list of pages to
// print, the page titles, the period data table and the page query.
struct KindTables {
  const char* layout;  // 日報情報, ...
  const char* list;    // 日報出力ページ, ...
  const char* title;   // 日報ページタイトル, ...
  const char* data;    // D_DDAT, ...
  const char* query;   // 日報情報ページ単位抽出, ...
};

// SetReport and ListPages index this by the kind's integer value; the empty first entry lines the
// daily, monthly and yearly rows up with the values 1 to 3.
const KindTables kTables[] = {
    {},
    {"日報情報", "日報出力ページ", "日報ページタイトル", "D_DDAT", "日報情報ページ単位抽出"},
    {"月報情報", "月報出力ページ", "月報ページタイトル", "D_MDAT", "月報情報ページ単位抽出"},
    {"年報情報", "年報出力ページ", "年報ページタイトル", "D_YDAT", "年報情報ページ単位抽出"},
};

class PeriodSheetsTest : public ::testing::Test {
 protected:
  // Shared defaults: A3 paper and western years; the printer name's surrounding spaces are gone by
  // the time CoInit records it as "Office".
  PeriodSheetsTest() {
    RunSettings& s = plant.run.settings;
    s.paper_size = "A3";
    s.printer_name = " Office ";
    s.western_year = 1;
  }

  // Sets the report fields the sheets read: kind, data table, page query, number of rows, the
  // first row's label and the page count.
  void SetReport(ReportKind kind, int16_t rows, int16_t first, int16_t pages) {
    CurrentReport& r = plant.run.report;
    r.kind = kind;
    r.data_table = kTables[static_cast<int>(kind)].data;
    r.page_query = kTables[static_cast<int>(kind)].query;
    r.row_count = rows;
    r.first_row_label = first;
    r.page_count = pages;
  }
  // Adds each page number to the kind's page list; a listed page prints only when it is not above
  // page_count.
  void ListPages(ReportKind kind, const std::vector<int>& pages) {
    for (int p : pages) {
      plant.master().Execute(
          std::string("INSERT INTO ") + kTables[static_cast<int>(kind)].list + " (PAGE) VALUES (?)",
          {p});
    }
  }
  // The layout path CoInit is expected to receive, under the plant's LX_Format folder.
  std::string LayoutPath(const std::string& file) const {
    return (plant.folder() / "LX_Format" / file).string();
  }
  // One run of its own, as the program makes each.
  void Print(DateTime report_date) {
    // Each print starts a new run of the plant before SheetPrinters prints the period report for
    // the given date.
    plant.NewRun();
    printers.PrintPeriodReport(plant.run, report_date);
  }

  ExportPlant plant;
  RecordingEngine engine;
  SheetPrinters printers{engine};
};

// Yearly key "yyyy" of 2023/03/06 selects the row "2023", so the 2022 row's DATA_4 never appears;
// 10.0 equals MIN and is blue, 30.0 equals MAX and is red, 20.0 keeps the field's style.
TEST_F(PeriodSheetsTest, AYearlySheetInTheOrderOfItsParts) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "流量");
  plant.AddHeading("中項目情報", "中項目NO", 2, "A系");
  plant.AddHeading("小項目情報", "小項目NO", 3, "瞬時");
  plant.AddHeading("M_UNIT", "単位NO", 2, "m3/h");
  // The heading numbers tie the tag to the headings just added, which fill M_KOMOKU1, S_KOMOKU1
  // and TANI1 and the band's 流量.
  const int64_t flow = plant.AddTagWithHeadings({.name = "FLOW", .pattern = "0.0"}, 2, 2, 3, 2);
  // The item stands on page 1 in column 1, hence DATA1_n, TOTAL_1 and the column-1 headings.
  plant.AddItem("年報情報", 1, 1, flow);
  plant.SetTitle("年報ページタイトル", 1, "年報 1頁");
  plant.AddPeriodRow("D_YDAT", flow, "2023",
                     {{"DATA_1", V("10.0")},
                      {"DATA_2", V("30.0")},
                      {"DATA_3", V("20.0")},
                      {"TOTAL", V("60.0")},
                      {"AVE", V("20.0")},
                      {"MAX", V("30.0")},
                      {"MIN", V("10.0")}});
  plant.AddPeriodRow("D_YDAT", flow, "2022", {{"DATA_4", V("99.0")}});
  ListPages(kYearly, {1});
  // Twelve rows starting at label 4 print 4 to 12, then wrap to 1 to 3.
  SetReport(kYearly, 12, 4, 1);
  // One seal box, drawn as NAME1 with its title, its box and the line under the title at the
  // field's bottom.
  plant.run.settings.seal_count = 1;
  plant.run.settings.seal_titles[0] = "課長";

  Print(At("2023/03/06 06:30:00"));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{
                              // A3 landscape, the job on the named printer.
                              "CoSetPrinterDriver(landscape, A3, printer's own source, 0 copies)",
                              "CoInit(Office, " + LayoutPath("YFmt_A3.fed") + ", 年報)",
                              // Heading.
                              "CoPrintForm()",
                              "CoSetLong(engine's own, 1)",
                              "CoPrintDataField(B_MIDASHI, 年報 1頁)",
                              "CoPrintDataField(M_MIDASHI, 2023年度)",
                              "CoPrintDataField(PAGE, 1/1)",
                              "CoSetLong(colour, 0x000000)",
                              "CoSetLine(0, 10)",
                              "CoSetPattern(1)",
                              // Seal box.
                              "CoPrintDataField(NAME1, 課長)",
                              "CoGetFieldInfo(1, NAME1)",
                              "CoPrintBox(21500, 1000, 22900, 1600, 0)",
                              "CoPrintLine(21500, 1100, 22900, 1100)",
                              // Labels: the business year begins in April.
                              "CoPrintDataField(LABEL1, 4)",
                              "CoPrintDataField(LABEL2, 5)",
                              "CoPrintDataField(LABEL3, 6)",
                              "CoPrintDataField(LABEL4, 7)",
                              "CoPrintDataField(LABEL5, 8)",
                              "CoPrintDataField(LABEL6, 9)",
                              "CoPrintDataField(LABEL7, 10)",
                              "CoPrintDataField(LABEL8, 11)",
                              "CoPrintDataField(LABEL9, 12)",
                              "CoPrintDataField(LABEL10, 1)",
                              "CoPrintDataField(LABEL11, 2)",
                              "CoPrintDataField(LABEL12, 3)",
                              // Headings of the item.
                              "CoPrintDataField(M_KOMOKU1, A系)",
                              "CoPrintDataField(S_KOMOKU1, 瞬時)",
                              "CoPrintDataField(TANI1, m3/h)",
                              // Values: the lowest blue, the highest red.
                              "CoGetFieldInfo(1, DATA1_1)",
                              "CoSetLong(colour, 0xFF0000)",
                              "CoSetFont(425 x 425)",
                              "CoPrintText(2195, 4400, 905, 1, 2, 10.0)",
                              "CoGetFieldInfo(1, DATA1_2)",
                              "CoSetLong(colour, 0x0000FF)",
                              "CoSetFont(425 x 425)",
                              "CoPrintText(2195, 4500, 905, 1, 2, 30.0)",
                              "CoPrintDataField(DATA1_3, 20.0)",
                              // Totals.
                              "CoPrintDataField(TOTAL_1, 60.0)",
                              "CoPrintDataField(AVE_1, 20.0)",
                              "CoPrintDataField(MAX_1, 30.0)",
                              "CoPrintDataField(MIN_1, 10.0)",
                              // Band: 流量 over column 1, the empty rest.
                              "CoGetFieldInfo(1, M_KOMOKU1)",
                              "CoGetFieldInfo(1, M_KOMOKU2)",
                              "CoSetLong(colour, 0x000000)",
                              "CoSetLine(0, 20)",
                              "CoPrintLine(3195, 3710, 3195, 4300)",
                              "CoSetFont(425 x 425)",
                              "CoPrintText(2195, 3780, 1000, 1, 3, 流量)",
                              "CoGetFieldInfo(1, M_KOMOKU2)",
                              "CoGetFieldInfo(1, M_KOMOKU15)",
                              "CoSetLong(colour, 0x000000)",
                              "CoSetFont(425 x 425)",
                              "CoPrintOut()",
                              "CoTerm()",
                          }));
  // A complete sheet leaves no log entry.
  EXPECT_EQ(plant.TodaysLogText(), "");
}

// Label r is first + r - 1, wrapping to 1 after row_count; with 24 rows from 8 that is 8 to 24,
// then 1 to 7, each hour shown as "hh:00".
TEST_F(PeriodSheetsTest, RowLabelsCountFromTheFirstAndWrapToOne) {
  struct Case {
    ReportKind kind;
    int16_t rows, first;
    const char* labels;
  };
  const Case cases[] = {
      {kDaily, 24, 8,
       "08:00 09:00 10:00 11:00 12:00 13:00 14:00 15:00 16:00 17:00 18:00 19:00 20:00 21:00 "
       "22:00 23:00 24:00 01:00 02:00 03:00 04:00 05:00 06:00 07:00"},
      {kDaily, 24, 1,
       "01:00 02:00 03:00 04:00 05:00 06:00 07:00 08:00 09:00 10:00 11:00 12:00 13:00 14:00 "
       "15:00 16:00 17:00 18:00 19:00 20:00 21:00 22:00 23:00 24:00"},
      {kDaily, 24, 24,
       "24:00 01:00 02:00 03:00 04:00 05:00 06:00 07:00 08:00 09:00 10:00 11:00 12:00 13:00 "
       "14:00 15:00 16:00 17:00 18:00 19:00 20:00 21:00 22:00 23:00"},
      // Day 21 after a month of 30 days.
      {kMonthly, 30, 21,
       "21 22 23 24 25 26 27 28 29 30 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
      // Day 1 after February of a leap year.
      {kMonthly, 29, 1,
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29"},
      {kYearly, 12, 4, "4 5 6 7 8 9 10 11 12 1 2 3"},
  };
  for (const Case& c : cases) {
    // Every case prints a single page and clears the recorded calls, so only this case's labels
    // are collected.
    ListPages(c.kind, {1});
    SetReport(c.kind, c.rows, c.first, 1);
    engine.calls.clear();
    Print(At("2024/03/04 06:30:00"));
    std::string labels;
    int r = 0;
    // The labels must come as LABEL1, LABEL2, ... in order; the text between ", " and the closing
    // parenthesis of each is joined with spaces.
    for (const std::string& call : CallsStartingWith(engine.calls, "CoPrintDataField(LABEL")) {
      const std::string prefix = "CoPrintDataField(LABEL" + std::to_string(++r) + ", ";
      ASSERT_EQ(call.rfind(prefix, 0), 0u) << call;
      labels +=
          (labels.empty() ? "" : " ") + call.substr(prefix.size(), call.size() - prefix.size() - 1);
    }
    EXPECT_EQ(labels, c.labels) << "kind " << static_cast<int>(c.kind) << " first " << c.first;
  }
}

TEST_F(PeriodSheetsTest, DateHeadingsInBothYearModes) {
  struct Case {
    ReportKind kind;
    int16_t western;
    int16_t weather;
    const char* heading;
  };
  // Western years print "2024年", otherwise the era year "令和 6年"; the weather field is appended on
  // the daily heading only.
  const Case cases[] = {
      {kDaily, 1, 0, "2024年 1月 5日 金曜日"},
      {kDaily, 1, 1, "2024年 1月 5日 金曜日 天候（        ）"},
      {kDaily, 0, 1, "令和 6年 1月 5日 金曜日 天候（        ）"},
      {kMonthly, 1, 1, "2024年 1月"},  // the weather field is the daily sheet's only
      {kMonthly, 0, 0, "令和 6年 1月"},
      {kYearly, 1, 1, "2024年度"},
      {kYearly, 0, 0, "令和 6年度"},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.western_year = c.western;
    s.weather_field = c.weather;
    EXPECT_EQ(DateHeading(c.kind, At("2024/01/05 06:30:00"), s), c.heading) << c.heading;
  }

  // On the sheet, from the report date given, whatever the clock says.
  SetNowForTest(At("2030/12/31 23:59:00"));
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  plant.run.settings.western_year = 0;
  plant.run.settings.weather_field = 1;
  Print(At("2024/01/05 23:59:59"));
  SetNowForTest(DateTime{-1});
  EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(M_MIDASHI"),
            std::vector<std::string>{
                "CoPrintDataField(M_MIDASHI, 令和 6年 1月 5日 金曜日 天候（        ）)"});
}

TEST_F(PeriodSheetsTest, SealBoxesFromTheHighestNumberOnTheChosenPages) {
  struct Case {
    int16_t count;
    int16_t first_page_only;
    std::vector<std::string> page1, page2;  // the titles drawn, in order
  };
  const Case cases[] = {
      {3, 1, {"NAME3, 係", "NAME2, 課長", "NAME1, 部長"}, {}},
      {3,
       0,
       {"NAME3, 係", "NAME2, 課長", "NAME1, 部長"},
       {"NAME3, 係", "NAME2, 課長", "NAME1, 部長"}},
      {0, 0, {}, {}},
      {5, 0, {}, {}},
      {-1, 0, {}, {}},
  };
  // Two listed pages and four titles; seal NAME n carries seal_titles[n - 1], drawn from the
  // highest number down.
  ListPages(kDaily, {1, 2});
  SetReport(kDaily, 24, 1, 2);
  plant.run.settings.seal_titles = {"部長", "課長", "係", "班長"};
  for (const Case& c : cases) {
    // Count 3 draws NAME3, NAME2, NAME1; counts of 0, -1, or 5 with only four titles draw no seal;
    // seal_first_page_only leaves page 2 without seals.
    plant.run.settings.seal_count = c.count;
    plant.run.settings.seal_first_page_only = c.first_page_only;
    engine.calls.clear();
    Print(At("2024/03/04 06:30:00"));
    // Sheets splits the recorded calls into one list per printed sheet, so each page is checked
    // alone.
    const auto sheets = engine.Sheets();
    ASSERT_EQ(sheets.size(), 2u);
    for (int p = 0; p < 2; ++p) {
      std::vector<std::string> titles;
      for (const std::string& call : CallsStartingWith(sheets[p], "CoPrintDataField(NAME")) {
        // substr(17) drops "CoPrintDataField(" and the size - 18 length drops the closing
        // parenthesis, leaving e.g. "NAME3, 係".
        titles.push_back(call.substr(17, call.size() - 18));
      }
      const auto& expected = p == 0 ? c.page1 : c.page2;
      EXPECT_EQ(titles, expected) << "count " << c.count << " page " << p + 1;
      // Each drawn title gets exactly one box.
      EXPECT_EQ(CallsStartingWith(sheets[p], "CoPrintBox(").size(), expected.size());
    }
  }
  // NAME3 of the test layout: 24500 to 25900 wide, 1000 to 1100 high.
  plant.run.settings.seal_count = 3;
  engine.calls.clear();
  Print(At("2024/03/04 06:30:00"));
  const auto boxes = CallsStartingWith(engine.Sheets()[0], "CoPrintBox(");
  ASSERT_FALSE(boxes.empty());
  // The box spans NAME3's width and runs from the field's top at 1000 down to 1600, below the
  // field's own bottom at 1100.
  EXPECT_EQ(boxes[0], "CoPrintBox(24500, 1000, 25900, 1600, 0)");
}

TEST_F(PeriodSheetsTest, OnlyListedPagesPrintAndTheirNumbersReadOfTheLayoutsLastPage) {
  // Pages 1, 3 and 7 are listed but page_count is 3, so two sheets print and PAGE reads "1/3" and
  // "3/3".
  ListPages(kMonthly, {1, 3, 7});
  SetReport(kMonthly, 29, 1, 3);
  plant.SetTitle("月報ページタイトル", 3, "三頁");
  Print(At("2024/02/07 06:30:00"));
  const auto sheets = engine.Sheets();
  ASSERT_EQ(sheets.size(), 2u);  // page 7 lies above page_count
  // Page 1 has no title row, so B_MIDASHI prints empty; entries 2 and 4 of each sheet are the
  // title and the page number.
  EXPECT_EQ(sheets[0][2], "CoPrintDataField(B_MIDASHI, )");
  EXPECT_EQ(sheets[0][4], "CoPrintDataField(PAGE, 1/3)");
  EXPECT_EQ(sheets[1][2], "CoPrintDataField(B_MIDASHI, 三頁)");
  EXPECT_EQ(sheets[1][4], "CoPrintDataField(PAGE, 3/3)");
  EXPECT_EQ(engine.calls[1], "CoInit(Office, " + LayoutPath("MFmt_A3.fed") + ", 月報)");
  // A page without items: labels, no headings, values or band.
  for (const auto& sheet : sheets) {
    EXPECT_EQ(CallsStartingWith(sheet, "CoPrintDataField(LABEL").size(), 29u);
    EXPECT_TRUE(CallsStartingWith(sheet, "CoPrintDataField(M_KOMOKU").empty());
    EXPECT_TRUE(CallsStartingWith(sheet, "CoPrintLine(").empty());
    EXPECT_TRUE(CallsStartingWith(sheet, "CoPrintText(").empty());
  }
}

TEST_F(PeriodSheetsTest, AnItemWithoutAPeriodRowOrFoundHeadingsGetsWhatIsFound) {
  plant.AddHeading("M_UNIT", "単位NO", 2, "kWh");
  // Heading numbers 9 were never added, so only the unit heading 2 is found and the items print
  // TANI alone.
  const int64_t with_row = plant.AddTagWithHeadings({.name = "P1", .pattern = "0"}, 9, 9, 9, 2);
  const int64_t without = plant.AddTagWithHeadings({.name = "P2", .pattern = "0"}, 9, 9, 9, 2);
  plant.AddDailyItem(1, 2, with_row);
  plant.AddDailyItem(1, 5, without);
  plant.AddPeriodRow("D_DDAT", with_row, "2024/3/4", {{"DATA_3", V("7")}, {"TOTAL", V("7")}});
  // This tag's row is dated 2024/3/3, not the report day 2024/3/4, so its column 5 gets the unit
  // heading and no cells.
  plant.AddPeriodRow("D_DDAT", without, "2024/3/3", {{"DATA_3", V("8")}, {"TOTAL", V("8")}});
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  plant.run.settings.paper_size = "A4";
  Print(At("2024/03/04 06:30:00"));

  std::vector<std::string> item_calls;
  // Leaves out labels, date and page headings and page numbers, so only the items' own fields
  // remain.
  for (const std::string& call : CallsStartingWith(engine.calls, "CoPrintDataField(")) {
    if (call.find("(LABEL") == std::string::npos && call.find("MIDASHI") == std::string::npos &&
        call.find("(PAGE") == std::string::npos) {
      item_calls.push_back(call);
    }
  }
  // DATA_3 of 7 with no MAX or MIN prints in the field's style as DATA2_3, then its total.
  EXPECT_EQ(item_calls, (std::vector<std::string>{
                            "CoPrintDataField(TANI2, kWh)", "CoPrintDataField(DATA2_3, 7)",
                            "CoPrintDataField(TOTAL_2, 7)", "CoPrintDataField(TANI5, kWh)"}));
  EXPECT_EQ(engine.calls[0], "CoSetPrinterDriver(landscape, A4, printer's own source, 0 copies)");
  EXPECT_EQ(engine.calls[1], "CoInit(Office, " + LayoutPath("DFmt_A4.fed") + ", 日報)");
}

// Page count 0: the engine is set up and started, then ended without any form printed.
TEST_F(PeriodSheetsTest, PageCountZeroStartsAndEndsTheJobOnly) {
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 0);
  Print(At("2024/03/04 06:30:00"));
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{
                "CoSetPrinterDriver(landscape, A3, printer's own source, 0 copies)",
                "CoInit(Office, " + LayoutPath("DFmt_A3.fed") + ", 日報)", "CoTerm()"}));
}

TEST_F(PeriodSheetsTest, AJobThatDoesNotStartIsToldLoggedAndEnded) {
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  // CoInit answers 1007, so no form prints, CoTerm still ends the job, the log names the error
  // number and the run's output is marked failed.
  engine.init_result = 1007;
  Print(At("2024/03/04 06:30:00"));
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{
                "CoSetPrinterDriver(landscape, A3, printer's own source, 0 copies)",
                "CoInit(Office, " + LayoutPath("DFmt_A3.fed") + ", 日報)", "CoTerm()"}));
  EXPECT_NE(plant.TodaysLogText().find("プリンタエラー　エラーNO:1007   Value:   Index:999"),
            std::string::npos)
      << plant.TodaysLogText();
  EXPECT_TRUE(plant.run.output_failed);
}

TEST_F(PeriodSheetsTest, AJobTheEngineCannotDeliverMarksTheRunsOutputAsFailed) {
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  Print(At("2024/03/04 06:30:00"));
  // A delivered job leaves output_failed false; a nonzero CoTerm result on the next run sets it.
  EXPECT_FALSE(plant.run.output_failed);
  engine.term_result = 709;  // the engine has logged why
  Print(At("2024/03/04 06:30:00"));
  EXPECT_TRUE(plant.run.output_failed);
}

// A row whose number is no column costs neither its page nor another: it
// is left out, logged once a run with its page, number and tag, and the
// run marked as having skipped a row.
TEST_F(PeriodSheetsTest, AnItemOutsideTheColumnsIsLeftOutAndLoggedOnce) {
  ListPages(kDaily, {1, 2});
  SetReport(kDaily, 24, 1, 2);
  const int64_t tag = plant.AddTag({.name = "T"});
  // Column 15 is the last the layout has, so this item prints; 16 and 0 lie outside the columns.
  plant.AddDailyItem(1, 15, tag);  // the last column prints
  plant.AddPeriodRow("D_DDAT", tag, "2024/3/4", {{"DATA_1", V("5")}});
  for (int number : {16, 0}) {
    SCOPED_TRACE(number);
    // Page 2 is rebuilt for each bad number: the bad item plus a good one in column 3, both pages
    // still printing.
    plant.master().Execute("DELETE FROM 日報情報 WHERE ページNO = 2");
    plant.AddDailyItem(2, number, tag);
    plant.AddDailyItem(2, 3, tag);
    plant.run.rows_skipped = false;
    // Two runs, each printing both forms and each good cell once; afterwards rows_skipped is set,
    // the output is not failed, and the log holds the skipped row's entry once.
    for (int run = 0; run < 2; ++run) {
      engine.calls.clear();
      Print(At("2024/03/04 06:30:00"));
      EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintForm(").size(), 2u);
      EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(DATA15_1, 5)").size(), 1u);
      EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(DATA3_1, 5)").size(), 1u);
      EXPECT_EQ(CallsStartingWith(engine.calls, "CoTerm()").size(), 1u);
    }
    EXPECT_TRUE(plant.run.rows_skipped);
    EXPECT_FALSE(plant.run.output_failed);
    const std::string where = "Value:page 2, 項目NO " + std::to_string(number) + ", TAG_ID " +
                              std::to_string(tag) + "   Index:999";
    const std::string log = plant.TodaysLogText();
    EXPECT_NE(log.find(std::string(kSkippedRowMessage) + "   " + where), std::string::npos) << log;
    EXPECT_EQ(log.find(where), log.rfind(where)) << log;  // once, though printed twice
  }
}

// B4 and 15 x 11 inch paper print the A3 layouts with their metrics, B5
// and 10 x 11 inch the A4 ones; the engine is told the paper itself.
TEST_F(PeriodSheetsTest, TheOtherPaperSizesPrintTheLayoutsTheyAreScaledFrom) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "A");
  plant.AddDailyItem(1, 1, plant.AddTagWithHeadings({.name = "T"}, 2, 1, 1, 1));
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  // Paper "15" is told to the engine as 15x11in; the band line width 20 or 8 shows whose layout
  // metrics were used.
  const struct {
    const char* size;
    const char* paper;
    const char* layout;
    const char* band_line;  // the band's line width: the layout's metrics
  } kCases[] = {{"B4", "B4", "DFmt_A3.fed", "CoSetLine(0, 20)"},
                {"15", "15x11in", "DFmt_A3.fed", "CoSetLine(0, 20)"},
                {"B5", "B5", "DFmt_A4.fed", "CoSetLine(0, 8)"},
                {"10", "10x11in", "DFmt_A4.fed", "CoSetLine(0, 8)"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    plant.run.settings.paper_size = c.size;
    engine.calls.clear();
    Print(At("2024/03/04 06:30:00"));
    ASSERT_GE(engine.calls.size(), 2u);
    EXPECT_EQ(engine.calls[0], std::string("CoSetPrinterDriver(landscape, ") + c.paper +
                                   ", printer's own source, 0 copies)");
    EXPECT_EQ(engine.calls[1], "CoInit(Office, " + LayoutPath(c.layout) + ", 日報)");
    EXPECT_EQ(CallsStartingWith(engine.calls, c.band_line).size(), 1u);
    EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(M_MIDASHI, 2024年").size(), 1u);
  }
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(PeriodSheetsTest, APaperWithoutLayoutsGivesTheEngineNoLayout) {
  ListPages(kDaily, {1});
  SetReport(kDaily, 24, 1, 1);
  // An A3 call first: its metrics stay for a later paper without its own.
  Print(At("2024/03/04 06:30:00"));
  plant.run.settings.paper_size = "a3";
  engine.calls.clear();
  engine.init_result = 2;  // what an engine answers to an empty layout path
  Print(At("2024/03/04 06:30:00"));
  // Without a layout no printer driver is set; CoInit receives an empty path, answers 2, and the
  // error is logged.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"CoInit(Office, , 日報)", "CoTerm()"}));
  EXPECT_NE(plant.TodaysLogText().find("プリンタエラー　エラーNO:2"), std::string::npos);

  // An engine that took the job anyway: no date heading, the old metrics.
  plant.AddHeading("大項目情報", "大項目NO", 2, "A");
  plant.AddDailyItem(1, 1, plant.AddTagWithHeadings({.name = "T"}, 2, 1, 1, 1));
  engine.calls.clear();
  engine.init_result = 0;
  // Accepted anyway, the sheet prints an empty date heading and keeps the earlier A3 band line
  // width of 20.
  Print(At("2024/03/04 06:30:00"));
  EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(M_MIDASHI"),
            std::vector<std::string>{"CoPrintDataField(M_MIDASHI, )"});
  EXPECT_EQ(CallsStartingWith(engine.calls, "CoSetLine(0, 20)").size(), 1u);
}

}  // namespace
}  // namespace velmori
