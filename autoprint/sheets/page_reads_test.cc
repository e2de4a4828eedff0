// What the five-minute and weekly sheets of a page read, on either engine:
// the slots or days of all its items at once. On a server every statement
// is an exchange, so a sheet that went back to the database for each cell
// shows in their count.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autoprint/csv/exporters.h"
#include "autoprint/sheets/sheet_printers.h"
#include "autoprint/sheets/testing/recording_engine.h"
#include "autoprint/testing/report_test_plant.h"
#include "platform/db/db_pg.h"

namespace velmori {
namespace {

using test::At;
using test::CallsStartingWith;
using test::ExportPlant;
using test::RecordingEngine;
using V = db::Value;
using Strings = std::vector<std::string>;

// "FIELD text" of the fields of a sheet whose names begin with a prefix.
Strings Fields(const Strings& sheet, std::initializer_list<const char*> prefixes) {
  Strings fields;
  for (const char* prefix : prefixes) {
    for (const std::string& call :
         CallsStartingWith(sheet, std::string("CoPrintDataField(") + prefix)) {
      std::string args = call.substr(17, call.size() - 18);
      fields.push_back(args.replace(args.find(", "), 2, " "));
    }
  }
  return fields;
}

class PageReadsTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<ExportPlant>(GetParam());
    plant->run.settings.paper_size = "A4";
    plant->run.settings.printer_name = "Office";
    plant->run.report.page_count = 1;
    plant->master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (1)");
  }

  int64_t Item(int column, const std::string& name) {
    const int64_t tag = plant->AddTag({.name = name, .pattern = "0.0"});
    plant->AddDailyItem(1, column, tag);
    return tag;
  }

  // The sheets `print` makes in a run of its own, and on a server the
  // exchanges it took.
  std::vector<Strings> Print(const std::function<void()>& print, int64_t* round_trips) {
    engine.calls.clear();
    plant->NewRun();
    const int64_t before = db::ServerRoundTrips();
    print();
    *round_trips = db::ServerRoundTrips() - before;
    return engine.Sheets();
  }

  std::unique_ptr<ExportPlant> plant;
  RecordingEngine engine;
  SheetPrinters printers{engine};
};

// A tag on two columns, a Null slot, a slot without a row, and the slots
// of the days either side, which belong to no sheet and no total. The
// second column of the tag costs no exchange: a read per cell would take
// 288 more.
TEST_P(PageReadsTest, FiveMinuteSheetsReadAPageOnce) {
  plant->run.report.row_count = 288;
  plant->run.report.data_table = "D_5DAT";
  const int64_t t = Item(1, "T");
  const int64_t u = Item(2, "U");
  plant->AddSlot("D_5DAT", t, "2024/01/04 23:55", V(9.0));
  plant->AddSlot("D_5DAT", t, "2024/01/05 00:00", V(1.0));
  plant->AddSlot("D_5DAT", t, "2024/01/05 00:05", V());
  plant->AddSlot("D_5DAT", t, "2024/01/05 13:35", V(2.5));
  plant->AddSlot("D_5DAT", t, "2024/01/05 23:55", V(3.0));
  plant->AddSlot("D_5DAT", t, "2024/01/06 00:00", V(4.0));
  plant->AddSlot("D_5DAT", u, "2024/01/05 12:00", V(5.0));
  const auto print = [&] { printers.PrintFiveMinuteReport(plant->run, At("2024/01/05 06:30:00")); };
  int64_t trips = 0;
  Print(print, &trips);  // the statements prepared once
  Print(print, &trips);

  plant->AddDailyItem(1, 3, t);
  int64_t more_trips = 0;
  const std::vector<Strings> sheets = Print(print, &more_trips);
  ASSERT_EQ(sheets.size(), 12u);
  EXPECT_EQ(Fields(sheets[0], {"DATA"}), (Strings{"DATA1_1 1", "DATA3_1 1"}));
  EXPECT_EQ(Fields(sheets[6], {"DATA"}), (Strings{"DATA1_20 2.5", "DATA2_1 5", "DATA3_20 2.5"}));
  EXPECT_EQ(Fields(sheets[11], {"DATA"}), (Strings{"DATA1_24 3", "DATA3_24 3"}));
  EXPECT_EQ(
      Fields(sheets[11], {"TOTAL_", "AVE_", "MAX_", "MIN_"}),
      (Strings{"TOTAL_1 6.5", "TOTAL_2 5.0", "TOTAL_3 6.5", "AVE_1 2.2", "AVE_2 5.0", "AVE_3 2.2",
               "MAX_1 3.0", "MAX_2 5.0", "MAX_3 3.0", "MIN_1 1.0", "MIN_2 5.0", "MIN_3 1.0"}));
  if (plant->on_server()) {
    EXPECT_GT(trips, 0);
    EXPECT_EQ(more_trips, trips);
  }
}

// A tag on two columns; days without a row, with a Null value, and the
// days either side of the week. The second column costs no exchange: a
// read per day would take seven more.
TEST_P(PageReadsTest, WeeklySheetReadsAPageOnce) {
  plant->run.report.row_count = 7;
  plant->run.report.data_table = "D_DDAT";
  const int64_t t = Item(1, "T");
  const std::pair<const char*, V> days[] = {{"2024/1/4", V("99.0")},
                                            {"2024/1/5", V("10.0")},
                                            {"2024/1/8", V()},
                                            {"2024/1/11", V("20.0")},
                                            {"2024/1/12", V("99.0")}};
  for (const auto& [day, total] : days) plant->AddPeriodRow("D_DDAT", t, day, {{"TOTAL", total}});
  const auto print = [&] { printers.PrintWeeklyReport(plant->run, At("2024/01/11 06:30:00")); };
  int64_t trips = 0;
  Print(print, &trips);  // the statements prepared once
  Print(print, &trips);

  plant->AddDailyItem(1, 2, t);
  int64_t more_trips = 0;
  const std::vector<Strings> sheets = Print(print, &more_trips);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Fields(sheets[0], {"DATA", "TOTAL_", "MAX_"}),
            (Strings{"DATA1_1 10.0", "DATA1_7 20.0", "DATA2_1 10.0", "DATA2_7 20.0", "TOTAL_1 30.0",
                     "TOTAL_2 30.0", "MAX_1 20.0", "MAX_2 20.0"}));
  if (plant->on_server()) {
    EXPECT_GT(trips, 0);
    EXPECT_EQ(more_trips, trips);
  }
}

// The daily sheets and every page's daily file of one run read the day's
// rows of D_DDAT once between them.
TEST_P(PageReadsTest, PeriodSheetsAndFilesShareOneReadOfTheDay) {
  CurrentReport& r = plant->run.report;
  r.kind = ReportKind::kDaily;
  r.row_count = 24;
  r.data_table = "D_DDAT";
  r.page_count = 2;
  plant->master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (2)");
  const int64_t t = Item(1, "T");
  const int64_t u = plant->AddTag({.name = "U", .pattern = "0.0"});
  plant->AddDailyItem(2, 1, u);
  plant->AddPeriodRow("D_DDAT", t, "2024/1/5", {{"DATA_1", V("1.5")}});
  plant->AddPeriodRow("D_DDAT", u, "2024/1/5", {{"DATA_1", V("2.5")}});
  std::filesystem::create_directories(plant->Path("csv"));
  int64_t trips = 0;
  const std::vector<Strings> sheets =
      Print([&] { printers.PrintPeriodReport(plant->run, At("2024/01/05 06:30:00")); }, &trips);
  const int64_t before_files = db::ServerRoundTrips();
  for (int16_t page : {1, 2}) {
    const std::string name = "2401050" + std::to_string(page) + ".csv";
    ExportPeriodCsv(plant->run, plant->Path("csv/" + name).string(), page,
                    At("2024/01/06 06:30:00"));
    EXPECT_NE(plant->Read("csv/" + name).find(page == 1 ? ",1.5" : ",2.5"), std::string::npos);
  }
  // Everything the files need the sheets have read.
  if (plant->on_server()) {
    EXPECT_EQ(db::ServerRoundTrips() - before_files, 0);
  }
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(Fields(sheets[1], {"DATA1_1"}), (Strings{"DATA1_1 2.5"}));
  EXPECT_EQ(plant->run.period_reads, (std::map<std::string, int>{{"D_DDAT", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, PageReadsTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
