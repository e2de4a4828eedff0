// Half-hour and five-minute sheets on a recording engine: the slots of the
// report date's day, 24 to a sheet, and the day's totals on the last one.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "autoprint/sheets/sheet_printers.h"
#include "autoprint/sheets/testing/recording_engine.h"
#include "autoprint/testing/report_test_plant.h"
#include "core/tags/tag_fields.h"

namespace velmori {
namespace {

using test::At;
using test::CallsStartingWith;
using test::ExportPlant;
using test::RecordingEngine;
using test::SheetParts;
using test::TagSpec;
using V = db::Value;

// The texts a sheet's fields received whose names begin with `prefix`,
// as "FIELD text".
std::vector<std::string> Fields(const std::vector<std::string>& sheet, const std::string& prefix) {
  std::vector<std::string> fields;
  for (const std::string& call : CallsStartingWith(sheet, "CoPrintDataField(" + prefix)) {
    // Cuts the 17 characters of "CoPrintDataField(" and the closing ")", then turns the first ", "
    // into a space: "CoPrintDataField(LABEL1, 00:00)" becomes "LABEL1 00:00".
    std::string args = call.substr(17, call.size() - 18);
    fields.push_back(args.replace(args.find(", "), 2, " "));
  }
  return fields;
}

std::vector<std::string> Totals(const std::vector<std::string>& sheet) {
  std::vector<std::string> totals;
  // Grouped by field kind in this order, each kind in the order the sheet printed it, so two items
  // give TOTAL_1, TOTAL_2, AVE_1 and so on, as the expectations list them.
  for (const char* f : {"TOTAL_", "AVE_", "MAX_", "MIN_"}) {
    for (const std::string& t : Fields(sheet, f)) totals.push_back(t);
  }
  return totals;
}

class IntervalSheetsTest : public ::testing::Test {
 protected:
  IntervalSheetsTest() {
    plant.run.settings.paper_size = "A4";
    plant.run.settings.printer_name = "Office";
    plant.run.settings.western_year = 1;
    CurrentReport& r = plant.run.report;
    r.kind = ReportKind::kDaily;
    r.page_query = "日報情報ページ単位抽出";
    r.first_row_label = 8;
    r.page_count = 1;
  }
  void ListPages(const std::vector<int>& pages) {
    for (int p : pages) plant.master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (?)", {p});
  }
  int64_t AddItem(int column, const TagSpec& spec) {
    const int64_t tag = plant.AddTag(spec);
    plant.AddDailyItem(1, column, tag);
    return tag;
  }

  ExportPlant plant;
  RecordingEngine engine;
  SheetPrinters printers{engine};
};

TEST_F(IntervalSheetsTest, HalfHoursOnTwoSheetsWithTheTotalsOnTheSecond) {
  ListPages({1});
  plant.run.report.row_count = 48;
  plant.run.report.data_table = "D_30DAT";
  const int64_t level = AddItem(1, {.name = "LEVEL", .pattern = "0.00"});
  const int64_t run_time = AddItem(2, {.name = "RUN", .kind = kRunTimeTag, .pattern = "0"});
  plant.run.settings.seal_count = 1;
  // The 23:30 slot of the day before and the 00:00 slot of the next day lie outside the day's
  // slots 00:00 to 23:30, so neither shows on a sheet nor counts in a total.
  plant.AddSlot("D_30DAT", level, "2024/01/04 23:30", V(888.0));  // the day before
  plant.AddSlot("D_30DAT", level, "2024/01/05 00:00", V(1234.5));
  plant.AddSlot("D_30DAT", level, "2024/01/05 01:00", V());  // no value
  // 07:30 is 450 minutes, so (r - 1) x 30 = 450 puts it in row 16 of the first sheet, shown as 0.
  plant.AddSlot("D_30DAT", level, "2024/01/05 07:30", V(0.0));
  plant.AddSlot("D_30DAT", level, "2024/01/05 23:30", V(2.0));
  plant.AddSlot("D_30DAT", level, "2024/01/06 00:00", V(999.0));  // the next day's
  // The operating-time item's 12:00 slot is the first row of the second sheet and takes its
  // pattern even without digit grouping.
  plant.AddSlot("D_30DAT", run_time, "2024/01/05 12:00", V(90.0));

  // The time of day of the report date plays no part.
  printers.PrintHalfHourReport(plant.run, At("2024/01/05 06:30:00"));
  EXPECT_EQ(
      engine.calls[1],
      "CoInit(Office, " + (plant.folder() / "LX_Format" / "DFmt_A4.fed").string() + ", 30分報)");
  const auto sheets = engine.Sheets();
  // 1440 / (24 x 30) = 2 sheets for the page.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(SheetParts(sheets[0]),
            (std::vector<std::string>{"heading", "seal", "labels", "headings", "values", "headings",
                                      "band", "out"}));
  EXPECT_EQ(SheetParts(sheets[1]),
            (std::vector<std::string>{"heading", "seal", "labels", "headings", "values", "totals",
                                      "headings", "values", "totals", "band", "out"}));
  const std::vector<std::string> first = Fields(sheets[0], "LABEL");
  const std::vector<std::string> second = Fields(sheets[1], "LABEL");
  ASSERT_EQ(first.size(), 24u);
  ASSERT_EQ(second.size(), 24u);
  EXPECT_EQ(first[0], "LABEL1 00:00");
  EXPECT_EQ(first[1], "LABEL2 00:30");
  // Row 24 of sheet 0 is labelled 23 x 30 = 690 minutes, 11:30; sheet 1 starts at 24 x 30 = 720,
  // 12:00.
  EXPECT_EQ(first[23], "LABEL24 11:30");
  EXPECT_EQ(second[0], "LABEL1 12:00");
  EXPECT_EQ(second[23], "LABEL24 23:30");

  // Value cells show the plain number; totals the tag's pattern.
  EXPECT_EQ(Fields(sheets[0], "DATA"), (std::vector<std::string>{"DATA1_1 1234.5", "DATA1_16 0"}));
  EXPECT_EQ(Fields(sheets[1], "DATA"), (std::vector<std::string>{"DATA1_24 2", "DATA2_1 1:30"}));
  // Totals go on the last sheet only.
  EXPECT_TRUE(Totals(sheets[0]).empty());
  // The Null 01:00 slot is left out: 1234.5 + 0 + 2 = 1236.5 over three slots averages
  // 412.1666..., shown as 412.17 by the 0.00 pattern.
  EXPECT_EQ(Totals(sheets[1]), (std::vector<std::string>{
                                   "TOTAL_1 1236.50", "TOTAL_2 1:30", "AVE_1 412.17", "AVE_2 1:30",
                                   "MAX_1 1234.50", "MAX_2 1:30", "MIN_1 0.00", "MIN_2 1:30"}));
  // Both sheets carry the whole frame.
  for (const auto& sheet : sheets) {
    EXPECT_EQ(Fields(sheet, "PAGE"), std::vector<std::string>{"PAGE 1/1"});
    EXPECT_EQ(Fields(sheet, "M_MIDASHI"),
              std::vector<std::string>{"M_MIDASHI 2024年 1月 5日 金曜日"});
  }
}

TEST_F(IntervalSheetsTest, DigitGroupingShowsValuesAndTotalsAlike) {
  ListPages({1});
  plant.run.report.data_table = "D_30DAT";
  const int64_t flow = AddItem(3, {.name = "FLOW", .pattern = "0.0"});
  plant.AddSlot("D_30DAT", flow, "2024/01/05 12:30", V(1234.56));
  struct Case {
    int16_t grouping;
    const char* value;
    const char* total;
  };
  // Without grouping the cell is the plain 1234.56 while the total takes the 0.0 pattern; with
  // grouping both take the pattern with a separator. 12:30 is 750 minutes, row 2 of the second
  // sheet.
  for (const Case& c : {Case{0, "1234.56", "1234.6"}, Case{1, "1,234.6", "1,234.6"}}) {
    plant.run.settings.digit_grouping = c.grouping;
    // Cleared so Sheets() sees only this pass.
    engine.calls.clear();
    printers.PrintHalfHourReport(plant.run, At("2024/01/05 00:00:00"));
    const auto sheets = engine.Sheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Fields(sheets[1], "DATA"),
              std::vector<std::string>{std::string("DATA3_2 ") + c.value});
    EXPECT_EQ(Fields(sheets[1], "TOTAL_"),
              std::vector<std::string>{std::string("TOTAL_3 ") + c.total});
  }
}

TEST_F(IntervalSheetsTest, FiveMinutesOnTwelveSheetsOfEveryListedPage) {
  ListPages({1, 2});
  // Page count 3 with only two pages listed: the PAGE field shows n/3 while only pages 1 and 2 are
  // printed.
  plant.run.report.page_count = 3;
  plant.run.report.row_count = 288;
  plant.run.report.data_table = "D_5DAT";
  plant.run.settings.seal_count = 1;
  // With one seal box on the first page only, the twelve sheets of page 1 each draw one box and
  // those of page 2 none.
  plant.run.settings.seal_first_page_only = 1;
  const int64_t tag = AddItem(1, {.name = "T", .pattern = "0"});
  plant.AddSlot("D_5DAT", tag, "2024/01/05 00:00", V(1.0));
  plant.AddSlot("D_5DAT", tag, "2024/01/05 13:35", V(2.0));
  plant.AddSlot("D_5DAT", tag, "2024/01/05 23:55", V(3.0));
  plant.AddSlot("D_5DAT", tag, "2024/01/06 00:00", V(4.0));

  printers.PrintFiveMinuteReport(plant.run, At("2024/01/05 06:30:00"));
  EXPECT_EQ(
      engine.calls[1],
      "CoInit(Office, " + (plant.folder() / "LX_Format" / "DFmt_A4.fed").string() + ", 5分報)");
  const auto sheets = engine.Sheets();
  // 1440 / (24 x 5) = 12 sheets for each listed page; page 2 has no item yet still prints its
  // twelve.
  ASSERT_EQ(sheets.size(), 24u);  // page 1 has an item, page 2 none
  for (int s = 0; s < 24; ++s) {
    const std::vector<std::string> labels = Fields(sheets[s], "LABEL");
    ASSERT_EQ(labels.size(), 24u);
    // Sheet s covers two hours, so sheet 6 runs from 12:00 to 13:55 and sheet 18, the seventh of
    // page 2, from 12:00 again.
    const int hour = (s % 12) * 2;
    char first[24], second[24], last[24];
    std::snprintf(first, sizeof first, "LABEL1 %02d:00", hour);
    std::snprintf(second, sizeof second, "LABEL2 %02d:05", hour);
    std::snprintf(last, sizeof last, "LABEL24 %02d:55", hour + 1);
    EXPECT_EQ(labels[0], first) << s;
    EXPECT_EQ(labels[1], second) << s;
    EXPECT_EQ(labels[23], last) << s;
    EXPECT_EQ(Fields(sheets[s], "PAGE"),
              std::vector<std::string>{s < 12 ? "PAGE 1/3" : "PAGE 2/3"});
    EXPECT_EQ(CallsStartingWith(sheets[s], "CoPrintBox(").size(), s < 12 ? 1u : 0u) << s;
    // Only sheet 11 is left to the check below.
    if (s != 11) {
      EXPECT_TRUE(Totals(sheets[s]).empty()) << s;
    }
  }
  EXPECT_EQ(Fields(sheets[0], "DATA"), std::vector<std::string>{"DATA1_1 1"});
  // 13:35 is 815 minutes, 95 past sheet 6's start at 720, so row 95 / 5 + 1 = 20.
  EXPECT_EQ(Fields(sheets[6], "DATA"), std::vector<std::string>{"DATA1_20 2"});
  EXPECT_EQ(Fields(sheets[11], "DATA"), std::vector<std::string>{"DATA1_24 3"});
  // The next day's 00:00 value 4 is left out: 1 + 2 + 3 = 6, average 2.
  EXPECT_EQ(Totals(sheets[11]),
            (std::vector<std::string>{"TOTAL_1 6", "AVE_1 2", "MAX_1 3", "MIN_1 1"}));
  for (int s = 12; s < 24; ++s) EXPECT_TRUE(Fields(sheets[s], "DATA").empty());
}

}  // namespace
}  // namespace velmori
