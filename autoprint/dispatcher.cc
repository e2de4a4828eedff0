#include "autoprint/dispatcher.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "autoprint/csv_names.h"
#include "autoprint/report_page.h"
#include "autoprint/run_settings.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/run/run_stop.h"
#include "platform/base/error.h"
#include "platform/db/db_place.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/files/whole_file.h"

namespace velmori {
namespace {

using db::Database;
using db::RecordsetType;

// What tells the three reports apart in the master database.
struct ReportTables {
  ReportKind kind;
  const char* sort_query;
  const char* data_table;
  const char* page_query;
  const char* print_list;
};

constexpr ReportTables kDaily = {ReportKind::kDaily, tbl::kDailyLayoutSorted, tbl::kDays,
                                 tbl::kDailyLayoutPage, tbl::kDailyPrintList};
constexpr ReportTables kMonthly = {ReportKind::kMonthly, tbl::kMonthlyLayoutSorted, tbl::kMonths,
                                   tbl::kMonthlyLayoutPage, tbl::kMonthlyPrintList};
constexpr ReportTables kYearly = {ReportKind::kYearly, tbl::kYearlyLayoutSorted, tbl::kYears,
                                  tbl::kYearlyLayoutPage, tbl::kYearlyPrintList};

int16_t ToPageNumber(const db::Value& value) {
  const int64_t n = value.AsInteger();  // Null or a text that is no number fails here
  if (n < INT16_MIN || n > INT16_MAX) {
    throw Failure(err::kOverflow, ProgramName(), "Overflow");
  }
  return static_cast<int16_t>(n);
}

// The highest page in use: ページNO of the last row of the sort query, 0
// without rows.
int16_t PageCountOf(Database& master, const char* sort_query) {
  auto rows = master.OpenRecordset(sort_query, RecordsetType::kSnapshot);
  int16_t count = 0;
  if (rows->RecordCount() != 0) {
    rows->MoveLast();
    count = ToPageNumber(rows->Field(col::kPageNo));
  }
  rows->Close();
  return count;
}

// Makes the CSV folder when nothing of that name exists (a file of that
// name counts as there). One level only: a folder whose parent is missing
// is a failure of the run, as it has always been.
void EnsureCsvFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool found = fs::exists(fs::path(folder), ec);
  if (ec) throw FileFailure(ProgramName(), "cannot look up the CSV folder", folder, ec.value());
  if (found) return;
  if (const int e = MakeOneFolder(folder); e != 0) {
    throw FileFailure(ProgramName(), "cannot make the CSV folder", folder, e);
  }
}

// The days of the calendar month before the one `now` lies in.
int16_t DaysOfPreviousMonth(DateTime now) {
  const CivilTime c = ToCivil(now);
  return static_cast<int16_t>(c.month == 1 ? DaysInMonth(c.year - 1, 12)
                                           : DaysInMonth(c.year, c.month - 1));
}

using ExporterCall = void (ReportExporters::*)(AutoprintRun&, const std::string&, int16_t,
                                               DateTime);
using PrinterCall = void (ReportPrinters::*)(AutoprintRun&, DateTime);

class Dispatcher {
 public:
  Dispatcher(AutoprintRun& run, ReportPrinters& printers, ReportExporters& exporters)
      : run_(run), printers_(printers), exporters_(exporters) {}

  void DailyBlock();
  void MonthlyBlock();
  void YearlyBlock();

  bool MonthlyDue() const {
    const CivilTime today = ToCivil(Now());
    return today.day == settings().calendar.month_start_day && settings().monthly_scheduled;
  }
  bool YearlyDue() const {
    const CivilTime today = ToCivil(Now());
    const BusinessCalendar& calendar = settings().calendar;
    return today.day == calendar.month_start_day && today.month == calendar.year_start_month &&
           settings().yearly_scheduled;
  }

 private:
  const RunSettings& settings() const { return run_.settings; }
  CurrentReport& report() { return run_.report; }

  void StartBlock(const ReportTables& tables, int16_t row_count, int16_t first_row_label) {
    CurrentReport& r = report();
    r.kind = tables.kind;
    r.sort_query = tables.sort_query;
    r.data_table = tables.data_table;
    r.page_query = tables.page_query;
    r.row_count = row_count;
    r.first_row_label = first_row_label;
    r.page_count = PageCountOf(*run_.master, tables.sort_query);
  }

  // The report date is the clock less `days_back`, read just before the
  // call. A run told to stop ends before the next job or file: a file is
  // never left half written.
  void Print(PrinterCall call, int days_back) {
    StopIfAsked();
    (printers_.*call)(run_, AddDays(Now(), -days_back));
  }

  // One file: its path, the block's period line and the exporter's `now`
  // all from one reading of the clock.
  void Export(ExporterCall call, CsvFileKind file, int16_t page) {
    StopIfAsked();
    const DateTime now = Now();
    const std::string path = CsvFilePath(settings().csv_folder, file, now, page);
    report().period_title = PeriodTitleOf(report().kind, now, settings().western_year);
    (exporters_.*call)(run_, path, page, now);
  }

  // The monthly and yearly blocks: one ExportPeriodCsv file per selected page.
  void ExportReportPages(const ReportTables& tables, CsvFileKind file);

  // Once a run, before its first CSV file: the temporary files of earlier
  // runs that were killed while they wrote one.
  void SweepCsvFolder() {
    if (csv_folder_swept_) return;
    csv_folder_swept_ = true;
    RemoveOrphanedTemporaries(settings().csv_folder,
                              [](std::string_view name) { return name.ends_with(".csv"); });
  }

  AutoprintRun& run_;
  ReportPrinters& printers_;
  ReportExporters& exporters_;
  bool csv_folder_swept_ = false;
};

void Dispatcher::DailyBlock() {
  const RunSettings& s = settings();
  CurrentReport& r = report();
  StartBlock(kDaily, 24, s.calendar.day_start_hour);

  if (s.fixed_time_print) {
    Print(&ReportPrinters::PrintPeriodReport, 1);
    r.row_count = 7;
    Print(&ReportPrinters::PrintWeeklyReport, 1);
    r.row_count = 48;
    r.data_table = tbl::kThirtyMinutes;
    Print(&ReportPrinters::PrintHalfHourReport, 1);
    if (s.five_minute_data) {
      r.row_count = 288;
      r.data_table = tbl::kFiveMinutes;
      Print(&ReportPrinters::PrintFiveMinuteReport, 1);
    }
    r.data_table = tbl::kDays;
  }

  if (!s.csv_export) return;
  // A folder text ending in ":" named a drive, whose root needs no making.
  const bool make_folder = s.csv_folder.empty() || s.csv_folder.back() != ':';
  const int last_page = r.page_count;  // taken once, before the first page
  for (int p = 1; p <= last_page; ++p) {
    const auto page = static_cast<int16_t>(p);
    if (!RunPageSelected(run_, kDaily.print_list, page)) continue;
    if (make_folder) EnsureCsvFolder(s.csv_folder);
    SweepCsvFolder();
    // The raw five-minute file changes row_count and first_row_label for its
    // own use, so every page starts from the daily values again.
    r.row_count = 24;
    r.first_row_label = s.calendar.day_start_hour;
    r.data_table = tbl::kDays;
    Export(&ReportExporters::ExportPeriodCsv, CsvFileKind::kDaily, page);
    r.row_count = 7;
    Export(&ReportExporters::ExportWeeklyCsv, CsvFileKind::kWeekly, page);
    r.row_count = 48;
    r.data_table = tbl::kThirtyMinutes;
    Export(&ReportExporters::ExportHalfHourCsv, CsvFileKind::kHalfHour, page);
    if (s.five_minute_data) {
      r.row_count = 288;
      r.data_table = tbl::kFiveMinutes;
      Export(&ReportExporters::ExportFiveMinuteCsv, CsvFileKind::kFiveMinute, page);
      r.data_table = tbl::kDays;
    } else {
      Export(&ReportExporters::ExportRawFiveMinuteCsv, CsvFileKind::kRawFiveMinute, page);
    }
  }
}

void Dispatcher::ExportReportPages(const ReportTables& tables, CsvFileKind file) {
  if (!settings().csv_export) return;
  const int last_page = report().page_count;
  for (int p = 1; p <= last_page; ++p) {
    const auto page = static_cast<int16_t>(p);
    if (!RunPageSelected(run_, tables.print_list, page)) continue;
    EnsureCsvFolder(settings().csv_folder);
    SweepCsvFolder();
    Export(&ReportExporters::ExportPeriodCsv, file, page);
  }
}

void Dispatcher::MonthlyBlock() {
  StartBlock(kMonthly, DaysOfPreviousMonth(Now()), settings().calendar.month_start_day);
  if (settings().fixed_time_print) Print(&ReportPrinters::PrintPeriodReport, 27);
  ExportReportPages(kMonthly, CsvFileKind::kMonthly);
}

void Dispatcher::YearlyBlock() {
  StartBlock(kYearly, 12, settings().calendar.year_start_month);
  if (settings().fixed_time_print) Print(&ReportPrinters::PrintPeriodReport, 365);
  ExportReportPages(kYearly, CsvFileKind::kYearly);
}

void CloseQuietly(std::unique_ptr<Database>& db) {
  try {
    if (db) db->Close();
  } catch (const std::exception&) {
    // Ending the run matters more than a database that will not close.
  }
  db.reset();
}

constexpr KeyList<1> kDatabasePlacesKeys = {&keys::kDbName};

}  // namespace

std::vector<ConfigReading> AutoprintConfigReads() {
  return {{kDatabasePlacesKeys, [] { ReadDatabasePlaces(); }},
          {kRunSettingsKeys, [] { ReadRunSettings(); }}};
}

int RunAutoprint(ReportPrinters& printers, ReportExporters& exporters) {
  AutoprintRun run;
  std::unique_ptr<Database> master, data;
  try {
    const DatabasePlaces places = ReadDatabasePlaces();
    // The run only reads, so a database folder it may not write serves it.
    master = places.master.Open(kMasterSchema, db::Access::kReadOnly);
    run.master = master.get();
    data = places.data.Open(kDataSchema, db::Access::kReadOnly);
    run.data = data.get();
    run.settings = ReadRunSettings();
    // A run that prints nothing by its settings says so: on a PC set up
    // without them it is not taken for one that printed.
    if (!run.settings.fixed_time_print) {
      std::printf("autoprint: printing is off ([Teiji] Flg is not 1): no sheet is printed\n");
      std::fflush(stdout);
    }

    Dispatcher dispatcher(run, printers, exporters);
    if (run.settings.daily_scheduled) dispatcher.DailyBlock();
    if (dispatcher.MonthlyDue()) dispatcher.MonthlyBlock();
    if (dispatcher.YearlyDue()) dispatcher.YearlyBlock();

    run.master = nullptr;
    run.data = nullptr;
    master->Close();
    master.reset();
    data->Close();
    data.reset();
    if (run.output_failed) return 1;
    return run.rows_skipped ? kAutoprintRowsSkipped : 0;
  } catch (const std::exception& e) {
    run.master = nullptr;
    run.data = nullptr;
    CloseQuietly(master);
    CloseQuietly(data);
    ReportRunFailure(kAutoprintPhaseText, AsFailure(e));
    return 1;
  }
}

}  // namespace velmori
