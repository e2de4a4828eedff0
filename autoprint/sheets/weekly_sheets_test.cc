// Weekly sheets on a recording engine: the seven days that end on the
// report date and the week's statistics of the days with a value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoprint/sheets/sheet_printers.h"
#include "autoprint/sheets/testing/recording_engine.h"
#include "autoprint/testing/report_test_plant.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

using test::At;
using test::CallsStartingWith;
using test::ExportPlant;
using test::RecordingEngine;
using test::SheetParts;
using V = db::Value;

// The value and statistic fields a sheet received, in order.
std::vector<std::string> CellCalls(const std::vector<std::string>& calls) {
  // Keeps only the DATA, TOTAL_, AVE_, MAX_ and MIN_ fields, so LABEL and M_MIDASHI calls fall
  // out.
  std::vector<std::string> cells;
  for (const std::string& call : CallsStartingWith(calls, "CoPrintDataField(")) {
    for (const char* field : {"(DATA", "(TOTAL_", "(AVE_", "(MAX_", "(MIN_"}) {
      // "CoPrintDataField" is 16 characters, so the field must start right after its "(" at index
      // 16; substr(17, size - 18) drops that prefix and the closing ")", e.g.
      // "CoPrintDataField(DATA1_1, 100.0)" becomes "DATA1_1, 100.0".
      if (call.find(field) == 16) cells.push_back(call.substr(17, call.size() - 18));
    }
  }
  return cells;
}

class WeeklySheetsTest : public ::testing::Test {
 protected:
  // A3 paper selects WFmt_A3.fed and Office is the printer name, both checked in the CoInit call
  // below.
  WeeklySheetsTest() {
    plant.run.settings.paper_size = "A3";
    plant.run.settings.printer_name = "Office";
    plant.run.settings.western_year = 1;
    plant.run.settings.weather_field = 1;
    CurrentReport& r = plant.run.report;
    r.kind = ReportKind::kDaily;
    r.data_table = "D_DDAT";
    r.page_query = "日報情報ページ単位抽出";
    r.row_count = 7;
    r.first_row_label = 8;
    r.page_count = 1;
    // Lists page 1 for output; every item the tests add sits on page 1.
    plant.master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (1)");
  }

  // Stores one text in one field of the tag's D_DDAT row for that day; the other fields stay Null.
  void AddDay(int64_t tag, const std::string& day, const std::string& field,
              const std::string& value) {
    plant.AddPeriodRow("D_DDAT", tag, day, {{field, V(value)}});
  }

  ExportPlant plant;
  RecordingEngine engine;
  SheetPrinters printers{engine};
};

TEST_F(WeeklySheetsTest, SevenDaysToTheReportDateAndTheirStatistics) {
  // Item 1 reads TOTAL (種別 0), item 2 the last hourly value DATA_24 (種別 4, with no average), item
  // 3 is run time printed as hours:minutes, and item 4 has no rows at all.
  const int64_t total = plant.AddTag({.name = "TOTAL", .rollup = 0, .pattern = "0.0"});
  const int64_t last = plant.AddTag({.name = "LAST", .rollup = 4, .pattern = "0", .ave = false});
  const int64_t run_time =
      plant.AddTag({.name = "RUN", .kind = kRunTimeTag, .rollup = 0, .pattern = "0"});
  const int64_t none = plant.AddTag({.name = "NONE"});
  // Two seals put the "seal" part onto the sheet.
  plant.run.settings.seal_count = 2;
  plant.AddDailyItem(1, 1, total);
  plant.AddDailyItem(1, 2, last);
  plant.AddDailyItem(1, 3, run_time);
  plant.AddDailyItem(1, 4, none);
  // The week of Saturday 2 March 2024 begins on Sunday 25 February and
  // crosses the end of a leap February.
  AddDay(total, "2024/2/24", "TOTAL", "999.0");  // the day before the week
  // Only 100.0 and 200.5 count, since "*" and "" are skipped, so AVE_1 is 300.5 / 2 = 150.25,
  // printed as 150.3 in pattern 0.0.
  AddDay(total, "2024/2/25", "TOTAL", "100.0");
  AddDay(total, "2024/2/29", "TOTAL", "*");  // invalid: not shown, not counted
  AddDay(total, "2024/3/1", "TOTAL", "200.5");
  AddDay(total, "2024/3/2", "TOTAL", "");
  // The sum is -5 - 3 - 9 = -17, and MAX_2 is -3 rather than 0.
  AddDay(last, "2024/2/26", "DATA_24", "-5");
  AddDay(last, "2024/2/27", "DATA_24", "-3");
  AddDay(last, "2024/2/28", "DATA_24", "-9");
  for (const char* day :
       {"2024/2/25", "2024/2/26", "2024/2/27", "2024/2/28", "2024/2/29", "2024/3/1", "2024/3/2"}) {
    // Seven days of 90 minutes give 630 minutes, printed as 10:30, while the mean stays 1:30.
    AddDay(run_time, day, "TOTAL", "90");
  }

  printers.PrintWeeklyReport(plant.run, At("2024/03/02 06:30:00"));
  ASSERT_EQ(engine.Sheets().size(), 1u);
  // Each item gets headings and totals, plus values only when some day has one, so item 4 has no
  // values part.
  EXPECT_EQ(SheetParts(engine.Sheets()[0]),
            (std::vector<std::string>{"heading", "seal", "labels", "headings", "values", "totals",
                                      "headings", "values", "totals", "headings", "values",
                                      "totals", "headings", "totals", "band", "out"}));
  EXPECT_EQ(
      engine.calls[1],
      "CoInit(Office, " + (plant.folder() / "LX_Format" / "WFmt_A3.fed").string() + ", 週報)");
  EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(M_MIDASHI"),
            std::vector<std::string>{
                "CoPrintDataField(M_MIDASHI, 2024年 3月 2日 土曜日 天候（        ）)"});
  // Labels show only the day and weekday, so 29 and 1 stand side by side across the leap
  // February's end.
  EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintDataField(LABEL"),
            (std::vector<std::string>{
                "CoPrintDataField(LABEL1, 25(日))", "CoPrintDataField(LABEL2, 26(月))",
                "CoPrintDataField(LABEL3, 27(火))", "CoPrintDataField(LABEL4, 28(水))",
                "CoPrintDataField(LABEL5, 29(木))", "CoPrintDataField(LABEL6, 1(金))",
                "CoPrintDataField(LABEL7, 2(土))"}));
  EXPECT_EQ(
      CellCalls(engine.calls),
      (std::vector<std::string>{"DATA1_1, 100.0", "DATA1_6, 200.5",
                                // Mean of the two days with a value, in the tag's pattern.
                                "TOTAL_1, 300.5", "AVE_1, 150.3", "MAX_1, 200.5", "MIN_1, 100.0",
                                // Last hourly values; the first one sets both bounds.
                                "DATA2_2, -5", "DATA2_3, -3", "DATA2_4, -9", "TOTAL_2, -17",
                                "AVE_2, ", "MAX_2, -3", "MIN_2, -9",
                                // Operating time: 90 minutes a day.
                                "DATA3_1, 1:30", "DATA3_2, 1:30", "DATA3_3, 1:30", "DATA3_4, 1:30",
                                "DATA3_5, 1:30", "DATA3_6, 1:30", "DATA3_7, 1:30", "TOTAL_3, 10:30",
                                "AVE_3, 1:30", "MAX_3, 1:30", "MIN_3, 1:30",
                                // No day at all: the four fields receive the empty text.
                                "TOTAL_4, ", "AVE_4, ", "MAX_4, ", "MIN_4, "}));
}

TEST_F(WeeklySheetsTest, DigitGroupingRegroupsTheDaysAndTheStatistics) {
  // 種別 1 reads the AVE field; seven days of 1234.5 sum to 8641.5.
  const int64_t tag = plant.AddTag({.name = "BIG", .rollup = 1, .pattern = "0.0"});
  plant.AddDailyItem(1, 5, tag);
  for (int d = 4; d <= 10; ++d) AddDay(tag, "2024/1/" + std::to_string(d), "AVE", "1234.5");
  struct Case {
    int16_t grouping;
    const char* day;
    const char* total;
  };
  // Grouping 0 prints plain numbers, while 1 puts thousands commas into the days and the
  // statistics alike.
  for (const Case& c : {Case{0, "1234.5", "8641.5"}, Case{1, "1,234.5", "8,641.5"}}) {
    plant.run.settings.digit_grouping = c.grouping;
    // Cleared on each pass so CellCalls sees only this run's calls.
    engine.calls.clear();
    printers.PrintWeeklyReport(plant.run, At("2024/01/10 06:30:00"));
    const std::vector<std::string> cells = CellCalls(engine.calls);
    // Seven day cells come first, then TOTAL, AVE, MAX and MIN; the checks below cover the first
    // nine.
    ASSERT_EQ(cells.size(), 11u);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(cells[i], "DATA5_" + std::to_string(i + 1) + ", " + c.day);
    }
    EXPECT_EQ(cells[7], std::string("TOTAL_5, ") + c.total);
    EXPECT_EQ(cells[8], std::string("AVE_5, ") + c.day);
  }
}

TEST_F(WeeklySheetsTest, AStoredValueThatIsNoNumberEndsThePrinter) {
  const int64_t tag = plant.AddTag({.name = "BAD", .rollup = 0, .pattern = "0"});
  plant.AddDailyItem(1, 1, tag);
  // Unlike "*" or "", which the first test shows are skipped, a stored text like "abc" makes the
  // printer throw Failure.
  AddDay(tag, "2024/1/10", "TOTAL", "abc");
  EXPECT_THROW(printers.PrintWeeklyReport(plant.run, At("2024/01/10 06:30:00")), Failure);
}

}  // namespace
}  // namespace velmori
