/*
 * Drives RunAutoprint with one RecordingReports object standing in for both the printers and the
 * exporters, so every call lands in a single list in run order. Each call keeps a copy of
 * CurrentReport, the date it was given, and its path and page. AutoprintPlant writes the
 * VELMORI.ini keys and the layout and page-list rows, sets the test clock and starts the run.
 * ExpectCalls then checks the recorded calls field by field against a table. The tests cover which
 * reports are due, page selection, folder and printer settings, failures with their log lines, a
 * clock that passes midnight, and a real SheetPrinters over an engine that does not start.
 */
#include "autoprint/dispatcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autoprint/run_settings.h"
#include "autoprint/sheets/sheet_printers.h"
#include "autoprint/sheets/testing/recording_engine.h"
#include "core/testing/plant_fixture.h"
#include "platform/text/format.h"
#include "testsupport/crlf_lines.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using enum ReportKind;

// One call of a printer or an exporter as the dispatcher made it.
struct Call {
  // The overridden method's name; tests compare it against literals and against failing_call.
  std::string name;
  CurrentReport report;  // as it stood during the call
  DateTime when;         // report date of a printer, `now` of an exporter
  std::string path;
  int16_t page = 0;
};

// Every override goes through Record, so the order of printer and exporter calls across all report
// kinds is kept in one list.
class RecordingReports : public ReportPrinters, public ReportExporters {
 public:
  std::vector<Call> calls;
  RunSettings settings;  // as the last call saw them
  // Runs after each call, e.g. to move the clock on.
  std::function<void()> after_call;
  // The call that could not make its sheets or file, as a real one tells
  // the run.
  std::string failing_call;

  // Printers get only a report date, so Record's defaults leave the path empty and the page 0;
  // ExpectCalls relies on this for rows whose file is "".
  void PrintPeriodReport(AutoprintRun& run, DateTime date) override {
    Record("PrintPeriodReport", run, date);
  }
  void PrintWeeklyReport(AutoprintRun& run, DateTime date) override {
    Record("PrintWeeklyReport", run, date);
  }
  void PrintHalfHourReport(AutoprintRun& run, DateTime date) override {
    Record("PrintHalfHourReport", run, date);
  }
  void PrintFiveMinuteReport(AutoprintRun& run, DateTime date) override {
    Record("PrintFiveMinuteReport", run, date);
  }
  // Exporters get the target path, the page number and the run's `now`, which the tests compare
  // with the clock as it was set.
  void ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page,
                       DateTime now) override {
    Record("ExportPeriodCsv", run, now, path, page);
  }
  void ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page,
                       DateTime now) override {
    Record("ExportWeeklyCsv", run, now, path, page);
  }
  void ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page,
                         DateTime now) override {
    Record("ExportHalfHourCsv", run, now, path, page);
  }
  void ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                           DateTime now) override {
    Record("ExportFiveMinuteCsv", run, now, path, page);
  }
  void ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                              DateTime now) override {
    // Record has already copied the report, so the call shows what the dispatcher set. Overwriting
    // afterwards lets a test see that the next page starts again from the daily values: page 3 of
    // RawFiveMinuteFileAndThePrintList shows 24 rows and label 8.
    Record("ExportRawFiveMinuteCsv", run, now, path, page);
    // What the real one leaves behind for its own use.
    run.report.row_count = 288;
    run.report.first_row_label = 0;
  }

 private:
  // Checks that both databases are open during every call. It keeps the settings and a copy of the
  // report, and sets output_failed when this call is the chosen failing one. It then runs
  // after_call, so a clock moved there is what the dispatcher reads for its next step.
  void Record(const char* name, AutoprintRun& run, DateTime when, const std::string& path = "",
              int16_t page = 0) {
    EXPECT_NE(run.master, nullptr);
    EXPECT_NE(run.data, nullptr);
    settings = run.settings;
    calls.push_back({name, run.report, when, path, page});
    // The comparison is by content, because failing_call is a std::string; an empty failing_call
    // matches no call.
    if (name == failing_call) run.output_failed = true;
    if (after_call) after_call();
  }
};

// Parses the tests' "yyyy/mm/dd hh:mm:ss" text; a text that does not parse fails the test and
// returns a default DateTime.
DateTime At(const std::string& text) {
  DateTime t;
  EXPECT_TRUE(ParseDateTime(text, &t)) << text;
  return t;
}

// An installation with printing and CSV export on, the daily, monthly and
// yearly reports scheduled, the business day from 08:00, the month from
// the 1st and the year from April, five-minute data kept.
class AutoprintPlant {
 public:
  AutoprintPlant() {
    // Each row is section, key, value. Later tests change single keys with SetConfig before Run.
    const std::string keys[][3] = {
        {"Print", "Size", "A4"},  {"Nippou", "Hour", "8"},    {"Geppou", "Day", "1"},
        {"Nenpou", "Month", "4"}, {"Inkan", "Name1", "担当"}, {"Inkan", "Name2", ""},
        {"Inkan", "Name3", ""},   {"Inkan", "Name4", ""},     {"Mode", "Year", "1"},
        {"Nippou", "Teiji", "1"}, {"Geppou", "Teiji", "1"},   {"Nenpou", "Teiji", "1"},
        {"Inkan", "Kosuu", "1"},  {"File", "CsvOut", "1"},    {"File", "Dir", CsvFolder()},
        {"Teiji", "Flg", "1"},    {"Printer", "Drv", ""},     {"Tenki", "Flg", "0"},
        {"Inkan", "Flg", "0"},    {"Keta", "Flg", "0"},       {"5MIN", "FLG", "1"},
    };
    for (const auto& k : keys) plant.SetConfig(k[0], k[1], k[2]);
  }
  // Hands SetNowForTest a fixed value on destruction, so the moment one test set does not carry
  // into the next.
  ~AutoprintPlant() { SetNowForTest(DateTime{-1}); }

  // Points File/Dir at this folder. Failure tests check that it does not exist unless a run makes
  // it.
  std::string CsvFolder() const { return plant.Path("CSV").string(); }

  // Layout rows for pages 1..pages of a kind ("日報", "月報", "年報").
  void AddPages(const std::string& kind, int pages) {
    // One layout row per page, each with 項目NO 1 and TAG_ID 1; the page_count the calls see follows
    // these rows, e.g. AddPages("日報", 2) gives 2.
    for (int page = 1; page <= pages; ++page) {
      plant.master().Execute(
          "INSERT INTO " + kind + "情報 (ページNO, 項目NO, TAG_ID) VALUES (?, 1, 1)", {page});
    }
  }
  // A listed page may lack layout rows: page 7 in RawFiveMinuteFileAndThePrintList has none, and
  // no file is made for it.
  void SelectPages(const std::string& kind, const std::vector<int>& pages) {
    for (int page : pages) {
      plant.master().Execute("INSERT INTO " + kind + "出力ページ (PAGE) VALUES (?)", {page});
    }
  }

  // Moves the clock to `now` first, because the run reads every date from the clock.
  int Run(const std::string& now) {
    SetNowForTest(At(now));
    return RunAutoprint(reports, reports);
  }

  // The log lines end in CRLF and are split on it.
  std::vector<std::string> LogLines() const { return test::CrLfLines(plant.TodaysLogText()); }

  test::PlantFixture plant;
  RecordingReports reports;
};

class AutoprintRunTest : public ::testing::Test {
 protected:
  AutoprintPlant a;
};

// What a call should have seen. `file` is the name in the CSV folder
// (empty for a printer); `title` the period line (exporters only).
struct Expected {
  const char* name;
  ReportKind kind;
  const char* table;
  int16_t rows;
  int16_t first_label;
  int16_t page_count;
  const char* when;
  int16_t page;
  const char* file;
  const char* title;
};

// The size is asserted first, so the loop never indexes past either vector.
void ExpectCalls(const std::vector<Call>& calls, const std::vector<Expected>& expected,
                 const std::string& folder) {
  ASSERT_EQ(calls.size(), expected.size());
  // Both arrays are indexed by the kind's numeric value, with the daily, monthly and yearly query
  // names at 1, 2 and 3.
  const char* const page_queries[] = {"", "日報情報ページ単位抽出", "月報情報ページ単位抽出",
                                      "年報情報ページ単位抽出"};
  const char* const sort_queries[] = {"", "日報情報ソート", "月報情報ソート", "年報情報ソート"};
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("call " + std::to_string(i) + " " + e.name);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.report.kind, e.kind);
    EXPECT_EQ(c.report.data_table, e.table);
    EXPECT_EQ(c.report.row_count, e.rows);
    EXPECT_EQ(c.report.first_row_label, e.first_label);
    EXPECT_EQ(c.report.page_count, e.page_count);
    EXPECT_EQ(c.report.page_query, page_queries[static_cast<int>(e.kind)]);
    EXPECT_EQ(c.report.sort_query, sort_queries[static_cast<int>(e.kind)]);
    // Both sides are compared as ISO text, so a mismatch prints readable dates.
    EXPECT_EQ(ToIsoText(c.when), ToIsoText(At(e.when)));
    EXPECT_EQ(c.page, e.page);
    // An empty file marks a printer call: its path must be empty and its period title is not
    // checked.
    if (*e.file != '\0') {
      EXPECT_EQ(c.path, folder + "/" + e.file);
      EXPECT_EQ(c.report.period_title, e.title);
    } else {
      EXPECT_EQ(c.path, "");
    }
  }
}

// Run at 06:30 on 1 April with the day starting at 08:00, the printers get the day before, 31
// March. Each printer is called once per report with page 0. Then each selected page gets its four
// files in turn. The rows are 24, 7, 48 and 288, then 31 for March and 12 for the year. The first
// labels 8, 1 and 4 are the Nippou Hour, Geppou Day and Nenpou Month keys.
TEST_F(AutoprintRunTest, CurrentReportAtEveryCallOfADayWithAllThreeReports) {
  a.AddPages("日報", 2);
  a.SelectPages("日報", {1, 2});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  a.AddPages("年報", 1);
  a.SelectPages("年報", {1});
  ASSERT_EQ(a.Run("2024/04/01 06:30:00"), 0);

  const char* now = "2024/04/01 06:30:00";
  const char* yesterday = "2024/03/31 06:30:00";
  const char* day = "2024年 3月 31日 日曜日";
  // File names are yyMMdd plus a two-digit page for the daily files, yyMM plus page for the month
  // ("240301" is March, page 1), and the business year's yy plus page for the year ("2301" is
  // 2023年度).
  ExpectCalls(
      a.reports.calls,
      {
          {"PrintPeriodReport", kDaily, "D_DDAT", 24, 8, 2, yesterday, 0, "", ""},
          {"PrintWeeklyReport", kDaily, "D_DDAT", 7, 8, 2, yesterday, 0, "", ""},
          {"PrintHalfHourReport", kDaily, "D_30DAT", 48, 8, 2, yesterday, 0, "", ""},
          {"PrintFiveMinuteReport", kDaily, "D_5DAT", 288, 8, 2, yesterday, 0, "", ""},
          {"ExportPeriodCsv", kDaily, "D_DDAT", 24, 8, 2, now, 1, "24033101.csv", day},
          {"ExportWeeklyCsv", kDaily, "D_DDAT", 7, 8, 2, now, 1, "W_24033101.csv", day},
          {"ExportHalfHourCsv", kDaily, "D_30DAT", 48, 8, 2, now, 1, "30Min_24033101.csv", day},
          {"ExportFiveMinuteCsv", kDaily, "D_5DAT", 288, 8, 2, now, 1, "5Min_24033101.csv", day},
          {"ExportPeriodCsv", kDaily, "D_DDAT", 24, 8, 2, now, 2, "24033102.csv", day},
          {"ExportWeeklyCsv", kDaily, "D_DDAT", 7, 8, 2, now, 2, "W_24033102.csv", day},
          {"ExportHalfHourCsv", kDaily, "D_30DAT", 48, 8, 2, now, 2, "30Min_24033102.csv", day},
          {"ExportFiveMinuteCsv", kDaily, "D_5DAT", 288, 8, 2, now, 2, "5Min_24033102.csv", day},
          // March has 31 days; 27 days back is 5 March.
          {"PrintPeriodReport", kMonthly, "D_MDAT", 31, 1, 1, "2024/03/05 06:30:00", 0, "", ""},
          {"ExportPeriodCsv", kMonthly, "D_MDAT", 31, 1, 1, now, 1, "240301.csv", "2024年 3月"},
          // 365 days back is 2 April 2023.
          {"PrintPeriodReport", kYearly, "D_YDAT", 12, 4, 1, "2023/04/02 06:30:00", 0, "", ""},
          {"ExportPeriodCsv", kYearly, "D_YDAT", 12, 4, 1, now, 1, "2301.csv", "2023年度"},
      },
      a.CsvFolder());
  // The run makes the CSV folder, which did not exist before.
  EXPECT_TRUE(fs::is_directory(a.CsvFolder()));
  // A whole run writes nothing to the day's log.
  EXPECT_EQ(a.plant.TodaysLogText(), "");
}

// With 5MIN FLG off, the fifth export of a page is the raw file with prefix F_. It is called while
// the half-hour table and its 48 rows are still in place. Pages 1 and 3 are exported, and 7 is
// listed but has no layout.
TEST_F(AutoprintRunTest, RawFiveMinuteFileAndThePrintList) {
  a.plant.SetConfig("5MIN", "FLG", "0");
  a.AddPages("日報", 5);
  a.SelectPages("日報", {1, 3, 7});
  ASSERT_EQ(a.Run("2024/03/05 06:30:00"), 0);

  const char* now = "2024/03/05 06:30:00";
  const char* yesterday = "2024/03/04 06:30:00";
  const char* day = "2024年 3月 4日 月曜日";
  // No five-minute sheet; the fifth file of a page comes from the raw
  // minute file, and the page after it starts from the daily values again.
  ExpectCalls(
      a.reports.calls,
      {
          {"PrintPeriodReport", kDaily, "D_DDAT", 24, 8, 5, yesterday, 0, "", ""},
          {"PrintWeeklyReport", kDaily, "D_DDAT", 7, 8, 5, yesterday, 0, "", ""},
          {"PrintHalfHourReport", kDaily, "D_30DAT", 48, 8, 5, yesterday, 0, "", ""},
          {"ExportPeriodCsv", kDaily, "D_DDAT", 24, 8, 5, now, 1, "24030401.csv", day},
          {"ExportWeeklyCsv", kDaily, "D_DDAT", 7, 8, 5, now, 1, "W_24030401.csv", day},
          {"ExportHalfHourCsv", kDaily, "D_30DAT", 48, 8, 5, now, 1, "30Min_24030401.csv", day},
          {"ExportRawFiveMinuteCsv", kDaily, "D_30DAT", 48, 8, 5, now, 1, "F_24030401.csv", day},
          {"ExportPeriodCsv", kDaily, "D_DDAT", 24, 8, 5, now, 3, "24030403.csv", day},
          {"ExportWeeklyCsv", kDaily, "D_DDAT", 7, 8, 5, now, 3, "W_24030403.csv", day},
          {"ExportHalfHourCsv", kDaily, "D_30DAT", 48, 8, 5, now, 3, "30Min_24030403.csv", day},
          {"ExportRawFiveMinuteCsv", kDaily, "D_30DAT", 48, 8, 5, now, 3, "F_24030403.csv", day},
      },
      a.CsvFolder());
}

// Run on 5 March with the month starting on the 5th, the monthly report covers February 2024: 29
// rows and label 5. The printer date is 27 days back, 7 February. Files 240201 and 240202 name
// February with pages 1 and 2. The daily flag is off, so no daily call appears.
TEST_F(AutoprintRunTest, MonthlyReportOfThePreviousCalendarMonth) {
  a.plant.SetConfig("Geppou", "Day", "5");
  a.plant.SetConfig("Nippou", "Teiji", "0");
  a.AddPages("月報", 2);
  a.SelectPages("月報", {1, 2});
  ASSERT_EQ(a.Run("2024/03/05 06:30:00"), 0);

  const char* now = "2024/03/05 06:30:00";
  ExpectCalls(
      a.reports.calls,
      {
          {"PrintPeriodReport", kMonthly, "D_MDAT", 29, 5, 2, "2024/02/07 06:30:00", 0, "", ""},
          {"ExportPeriodCsv", kMonthly, "D_MDAT", 29, 5, 2, now, 1, "240201.csv", "2024年 2月"},
          {"ExportPeriodCsv", kMonthly, "D_MDAT", 29, 5, 2, now, 2, "240202.csv", "2024年 2月"},
      },
      a.CsvFolder());
}

// Each case builds a fresh AutoprintPlant, so no key carries over between cases. CSV export is
// off, so only printer calls are recorded.
TEST(AutoprintDueTest, WhichBlocksRun) {
  const struct {
    const char* now;
    const char* month_start_day;
    const char* year_start_month;
    const char *daily, *monthly, *yearly;  // the three Teiji keys
    std::vector<ReportKind> kinds;         // the kind of each PrintPeriodReport
  } cases[] = {
      {"2024/03/05 06:30:00", "5", "4", "1", "1", "1", {kDaily, kMonthly}},
      {"2024/04/05 06:30:00", "5", "4", "1", "1", "1", {kDaily, kMonthly, kYearly}},
      {"2024/04/06 06:30:00", "5", "4", "1", "1", "1", {kDaily}},
      {"2024/04/05 06:30:00", "5", "4", "0", "1", "1", {kMonthly, kYearly}},
      // The yearly report does not depend on the monthly one.
      {"2024/04/05 06:30:00", "5", "4", "1", "0", "1", {kDaily, kYearly}},
      {"2024/04/05 06:30:00", "5", "4", "1", "1", "0", {kDaily, kMonthly}},
      // Flags are numbers: 01 is on, 2 is off.
      {"2024/04/05 06:30:00", "5", "4", "01", "2", "01", {kDaily, kYearly}},
      // A start day that a month lacks: neither report in that month.
      {"2024/04/30 06:30:00", "31", "4", "1", "1", "1", {kDaily}},
      {"2024/03/31 06:30:00", "31", "3", "1", "1", "1", {kDaily, kMonthly, kYearly}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " day " + c.month_start_day);
    AutoprintPlant a;
    a.plant.SetConfig("Geppou", "Day", c.month_start_day);
    a.plant.SetConfig("Nenpou", "Month", c.year_start_month);
    a.plant.SetConfig("Nippou", "Teiji", c.daily);
    a.plant.SetConfig("Geppou", "Teiji", c.monthly);
    a.plant.SetConfig("Nenpou", "Teiji", c.yearly);
    a.plant.SetConfig("File", "CsvOut", "0");
    ASSERT_EQ(a.Run(c.now), 0);
    std::vector<ReportKind> kinds;
    for (const Call& call : a.reports.calls) {
      // PrintPeriodReport is called once per due report, so these kinds give the due blocks in run
      // order.
      if (call.name == "PrintPeriodReport") kinds.push_back(call.report.kind);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// The same fixture serves every case; each case sets both keys and clears the calls, so only the
// flags differ between runs.
TEST_F(AutoprintRunTest, PrintingAndExportAreSwitchedApart) {
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  const struct {
    const char* print;
    const char* csv;
    std::vector<std::string> names;
  } cases[] = {
      {"1",
       "0",
       {"PrintPeriodReport", "PrintWeeklyReport", "PrintHalfHourReport", "PrintFiveMinuteReport"}},
      {"0",
       "1",
       {"ExportPeriodCsv", "ExportWeeklyCsv", "ExportHalfHourCsv", "ExportFiveMinuteCsv"}},
      {"0", "0", {}},
  };
  for (const auto& c : cases) {
    a.plant.SetConfig("Teiji", "Flg", c.print);
    a.plant.SetConfig("File", "CsvOut", c.csv);
    a.reports.calls.clear();
    // Captures stdout to check the single line the run prints when printing is off.
    testing::internal::CaptureStdout();
    ASSERT_EQ(a.Run("2024/03/05 06:30:00"), 0);
    // With printing off the run says so, in one line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(c.print) == "1"
                  ? ""
                  : "autoprint: printing is off ([Teiji] Flg is not 1): no sheet is printed\n");
    std::vector<std::string> names;
    for (const Call& call : a.reports.calls) names.push_back(call.name);
    EXPECT_EQ(names, c.names) << c.print << c.csv;
  }
}

// Run on 1 March, so the monthly report is due. Its page list names page 1, but it has no layout
// rows, so page_count is 0 and no monthly file is made.
TEST_F(AutoprintRunTest, AnEmptySortQueryGivesNoPagesAlsoAfterADailyBlockWithPages) {
  a.AddPages("日報", 2);
  a.SelectPages("日報", {1, 2});
  a.SelectPages("月報", {1});  // listed, but the monthly layout is empty
  a.plant.SetConfig("File", "CsvOut", "1");
  ASSERT_EQ(a.Run("2024/03/01 06:30:00"), 0);

  std::vector<std::string> monthly;
  for (const Call& call : a.reports.calls) {
    if (call.report.kind != ReportKind::kMonthly) continue;
    monthly.push_back(call.name);
    EXPECT_EQ(call.report.page_count, 0);
  }
  // The printer is still called; it finds no page to print.
  EXPECT_EQ(monthly, std::vector<std::string>{"PrintPeriodReport"});
}

// Keta Flg and 5MIN FLG count only as the exact text "1": "01" is off for them, while the Teiji
// keys read "01" as the number 1.
TEST_F(AutoprintRunTest, TextFlagsAndNumberFlags) {
  const struct {
    const char* keta;
    const char* five_min;
    int16_t digit_grouping;
    bool five_minute_data;
  } cases[] = {
      {"1", "1", 1, true},
      {"01", "01", 0, false},
      {"0", "0", 0, false},
      {"", "", 0, false},
  };
  // [Nippou] Teiji 01 is a number: the daily block runs.
  a.plant.SetConfig("Nippou", "Teiji", "01");
  a.plant.SetConfig("File", "CsvOut", "0");
  for (const auto& c : cases) {
    a.plant.SetConfig("Keta", "Flg", c.keta);
    a.plant.SetConfig("5MIN", "FLG", c.five_min);
    a.reports.calls.clear();
    ASSERT_EQ(a.Run("2024/03/05 06:30:00"), 0);
    ASSERT_FALSE(a.reports.calls.empty());
    // The daily block ran because [Nippou] Teiji "01" reads as 1.
    EXPECT_EQ(a.reports.settings.daily_scheduled, 1);
    EXPECT_EQ(a.reports.settings.digit_grouping, c.digit_grouping) << c.keta;
    EXPECT_EQ(a.reports.settings.five_minute_data, c.five_minute_data) << c.five_min;
  }
  // These are the settings the last call of the last case saw; the table loop does not change
  // them.
  const RunSettings& s = a.reports.settings;
  EXPECT_EQ(s.paper_size, "A4");
  EXPECT_EQ(s.seal_titles[0], "担当");
  EXPECT_EQ(s.seal_count, 1);
  EXPECT_EQ(s.csv_folder, a.CsvFolder());
  EXPECT_EQ(s.calendar.year_start_month, 4);
}

// A File/Dir or Printer/Drv that is not absolute is joined beneath the program folder, and the run
// makes that CSV folder.
TEST_F(AutoprintRunTest, FoldersThatAreNotAbsoluteLieBeneathTheProgramFolder) {
  a.plant.SetConfig("File", "Dir", "Export");
  a.plant.SetConfig("Printer", "Drv", "PDF/daily");
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  ASSERT_EQ(a.Run("2024/03/05 06:30:00"), 0);
  const std::string folder = a.plant.Path("Export").string();
  EXPECT_EQ(a.reports.settings.csv_folder, folder);
  // rfind with position 0 returning 0 means the path starts with the folder.
  EXPECT_EQ(a.reports.calls.back().path.rfind(folder + "/", 0), 0u) << a.reports.calls.back().path;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(a.reports.settings.printer_name, a.plant.Path("PDF/daily").string());

  // Without a "/" the setting is a print queue's name, as it stands.
  const std::string program = a.plant.folder().string();
  // Only a setting containing "/" is treated as a path. An absolute one stays as it is, and a
  // relative one is joined without being normalised ("./PDF" keeps its "./", "PDF/" keeps its
  // trailing slash).
  const std::pair<std::string, std::string> printers[] = {
      {"Laser", "Laser"},          {"", ""},
      {"/srv/pdf", "/srv/pdf"},    {"./PDF", program + "/./PDF"},
      {"PDF/", program + "/PDF/"},
  };
  for (const auto& [setting, printer] : printers) {
    EXPECT_EQ(PrinterSetting(setting), printer) << setting;
  }
}

// Failures before any report is made: two log lines, nothing printed or
// exported, no folder made.
TEST(AutoprintFailureTest, EndsTheRunBeforeAnyReport) {
  // The second log line begins with the run's moment and the detail given here; the
  // missing-database case checks only the start of the detail.
  const struct {
    const char* what;
    std::function<void(AutoprintPlant&)> set_up;
    const char* detail;  // start of the second log line
  } cases[] = {
      {"empty seal count", [](AutoprintPlant& a) { a.plant.SetConfig("Inkan", "Kosuu", ""); },
       "ｴﾗｰ番号  13"},
      {"weather flag not a number",
       [](AutoprintPlant& a) { a.plant.SetConfig("Tenki", "Flg", "x"); }, "ｴﾗｰ番号  13"},
      {"year month out of range",
       [](AutoprintPlant& a) { a.plant.SetConfig("Nenpou", "Month", "40000"); }, "ｴﾗｰ番号  6"},
      {"missing master database",
       [](AutoprintPlant& a) {
         a.plant.SetConfig("DB", "Name", a.plant.Path("nowhere/Velmori.mdb").string());
       },
       "ｴﾗｰ番号 "},
      {"daily layout row without a page number",
       [](AutoprintPlant& a) {
         a.plant.master().Execute("INSERT INTO 日報情報 (項目NO, TAG_ID) VALUES (1, 1)");
       },
       "ｴﾗｰ番号  13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoprintPlant a;
    // The monthly report is due on 1 March, so calls would have been recorded had the failure come
    // after the run started its reports.
    a.AddPages("月報", 1);
    a.SelectPages("月報", {1});
    c.set_up(a);
    EXPECT_EQ(a.Run("2024/03/01 06:30:00"), 1);
    EXPECT_TRUE(a.reports.calls.empty());
    EXPECT_FALSE(fs::exists(a.CsvFolder()));
    const std::vector<std::string> lines = a.LogLines();
    ASSERT_EQ(lines.size(), 2u) << a.plant.TodaysLogText();
    // The first line carries the moment with unpadded month and day and the phase text
    // kAutoprintPhaseText.
    EXPECT_EQ(lines[0], "2024/3/1  06:30:00    定時刻印刷に失敗しました   Value:   Index:999");
    EXPECT_EQ(lines[1].find(std::string("2024/3/1  06:30:00    ") + c.detail), 0u) << lines[1];
  }
}

// The daily sheets print before any file, and the folder is first needed at page 2's first file.
// The run cannot make it beneath a missing parent, so it ends with status 1 and the monthly report
// never starts.
TEST_F(AutoprintRunTest, AFolderBelowAMissingParentEndsTheRunAtTheFirstSelectedPage) {
  const std::string folder = a.plant.Path("missing/CSV").string();
  a.plant.SetConfig("File", "Dir", folder);
  a.AddPages("日報", 2);
  a.SelectPages("日報", {2});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  EXPECT_EQ(a.Run("2024/03/01 06:30:00"), 1);

  // The sheets came before the files; the monthly report never started.
  std::vector<std::string> names;
  for (const Call& call : a.reports.calls) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"PrintPeriodReport", "PrintWeeklyReport",
                                             "PrintHalfHourReport", "PrintFiveMinuteReport"}));
  // The missing parent is not made either.
  EXPECT_FALSE(fs::exists(a.plant.Path("missing")));
  const std::vector<std::string> lines = a.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("定時刻印刷に失敗しました"), std::string::npos);
  EXPECT_NE(lines[1].find("ｴﾗｰ番号  76"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(folder), std::string::npos);
}

// The daily block passes paths in this folder to its exporters but does not make the folder; the
// monthly block does.
TEST_F(AutoprintRunTest, ADriveLikeFolderIsMadeOnlyByTheMonthlyAndYearlyBlocks) {
  const std::string folder = a.plant.Path("D:").string();
  a.plant.SetConfig("File", "Dir", folder);
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  // Checks at the daily block's last file, before the monthly block starts.
  a.reports.after_call = [&] {
    if (a.reports.calls.back().name == "ExportFiveMinuteCsv") {
      EXPECT_FALSE(fs::exists(folder));  // the daily block made nothing
    }
  };
  ASSERT_EQ(a.Run("2024/03/01 06:30:00"), 0);
  EXPECT_EQ(a.reports.calls.back().path, folder + "/240201.csv");
  EXPECT_TRUE(fs::is_directory(folder));
}

// A plain file already at the folder's path lets the run go on; the file is left as it was.
TEST_F(AutoprintRunTest, AFileOfTheFoldersNameCountsAsFound) {
  a.plant.Write("CSV", "not a folder");
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  ASSERT_EQ(a.Run("2024/03/01 06:30:00"), 0);
  EXPECT_EQ(a.reports.calls.back().path, a.CsvFolder() + "/240201.csv");
  EXPECT_EQ(a.plant.Read("CSV"), "not a folder");
}

TEST_F(AutoprintRunTest, CallsAfterMidnightBelongToTheNewDay) {
  // The clock moves on a minute during every call; midnight falls between
  // the daily file and the weekly file of page 1. The monthly report is
  // due on the 6th, which it is by the time the run tests for it.
  a.plant.SetConfig("Geppou", "Day", "6");
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  // Each call moves the clock one minute, after Record has kept its copy. The printers run from
  // 23:55:30 to 23:58:30 and are handed the previous day. The first export at 23:59:30 is still
  // named for the 4th, and the one at 00:00:30 on the 6th for the 5th. The monthly printer then
  // gets 6 March 00:03:30 minus 27 days, 8 February.
  a.reports.after_call = [] { SetNowForTest(AddMinutes(Now(), 1)); };
  ASSERT_EQ(a.Run("2024/03/05 23:55:30"), 0);

  const char* old_day = "2024年 3月 4日 月曜日";
  const char* new_day = "2024年 3月 5日 火曜日";
  ExpectCalls(
      a.reports.calls,
      {
          {"PrintPeriodReport", kDaily, "D_DDAT", 24, 8, 1, "2024/03/04 23:55:30", 0, "", ""},
          {"PrintWeeklyReport", kDaily, "D_DDAT", 7, 8, 1, "2024/03/04 23:56:30", 0, "", ""},
          {"PrintHalfHourReport", kDaily, "D_30DAT", 48, 8, 1, "2024/03/04 23:57:30", 0, "", ""},
          {"PrintFiveMinuteReport", kDaily, "D_5DAT", 288, 8, 1, "2024/03/04 23:58:30", 0, "", ""},
          {"ExportPeriodCsv", kDaily, "D_DDAT", 24, 8, 1, "2024/03/05 23:59:30", 1, "24030401.csv",
           old_day},
          {"ExportWeeklyCsv", kDaily, "D_DDAT", 7, 8, 1, "2024/03/06 00:00:30", 1, "W_24030501.csv",
           new_day},
          {"ExportHalfHourCsv", kDaily, "D_30DAT", 48, 8, 1, "2024/03/06 00:01:30", 1,
           "30Min_24030501.csv", new_day},
          {"ExportFiveMinuteCsv", kDaily, "D_5DAT", 288, 8, 1, "2024/03/06 00:02:30", 1,
           "5Min_24030501.csv", new_day},
          {"PrintPeriodReport", kMonthly, "D_MDAT", 29, 6, 1, "2024/02/08 00:03:30", 0, "", ""},
          {"ExportPeriodCsv", kMonthly, "D_MDAT", 29, 6, 1, "2024/03/06 00:04:30", 1, "240201.csv",
           "2024年 2月"},
      },
      a.CsvFolder());
}

TEST_F(AutoprintRunTest, AFileOrSheetNotMadeCostsNothingElseButTheRunEndsAsAFailure) {
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  a.AddPages("月報", 1);
  a.SelectPages("月報", {1});
  // A first run with no failing call gives the number of calls a whole run makes.
  ASSERT_EQ(a.Run("2024/03/01 06:30:00"), 0);
  const size_t whole = a.reports.calls.size();
  // Both an exporter and a printer are made to fail; each run still makes every call and ends with
  // status 1.
  for (const char* failing : {"ExportWeeklyCsv", "PrintHalfHourReport", "ExportPeriodCsv"}) {
    SCOPED_TRACE(failing);
    a.reports.calls.clear();
    a.reports.failing_call = failing;
    EXPECT_EQ(a.Run("2024/03/01 06:30:00"), 1);
    EXPECT_EQ(a.reports.calls.size(), whole);
  }
}

// A real SheetPrinters over a recording engine whose start returns 705. Each of the four daily
// sheets logs one printer error line and is followed by one CoTerm call; no sheet is made.
TEST_F(AutoprintRunTest, APrintEngineThatDoesNotStartIsLoggedForEachSheetAndTheRunGoesOn) {
  a.AddPages("日報", 1);
  a.SelectPages("日報", {1});
  test::RecordingEngine engine;
  engine.init_result = 705;
  SheetPrinters printers(engine);
  // The clock is set directly because the fixture's Run passes the recorder as the printers.
  SetNowForTest(At("2024/03/05 06:30:00"));
  // The files are made, but the run lacks its sheets: it ends as a failure.
  ASSERT_EQ(RunAutoprint(printers, a.reports), 1);

  // Only the exporter calls reach the recorder here: the four files of page 1.
  EXPECT_EQ(a.reports.calls.size(), 4u);  // the four files of page 1
  EXPECT_EQ(test::CallsStartingWith(engine.calls, "CoTerm()").size(), 4u);
  EXPECT_TRUE(engine.Sheets().empty());
  const std::vector<std::string> lines = a.LogLines();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line, "2024/3/5  06:30:00    プリンタエラー　エラーNO:705   Value:   Index:999");
  }
}

}  // namespace
}  // namespace velmori
