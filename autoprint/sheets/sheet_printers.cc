/*
 * Sends each report kind to its sheet function, passing the one engine and the metrics_ kept from
 * call to call. The half-hour and five-minute reports both use PrintIntervalSheets and differ only
 * in slot minutes.
 */
#include "autoprint/sheets/sheet_printers.h"

#include "autoprint/sheets/report_sheets.h"

namespace velmori {

void SheetPrinters::PrintPeriodReport(AutoprintRun& run, DateTime report_date) {
  PrintPeriodSheets(engine_, metrics_, run, report_date);
}

void SheetPrinters::PrintWeeklyReport(AutoprintRun& run, DateTime report_date) {
  PrintWeeklySheets(engine_, metrics_, run, report_date);
}

void SheetPrinters::PrintHalfHourReport(AutoprintRun& run, DateTime report_date) {
  PrintIntervalSheets(engine_, metrics_, run, report_date, 30);
}

void SheetPrinters::PrintFiveMinuteReport(AutoprintRun& run, DateTime report_date) {
  PrintIntervalSheets(engine_, metrics_, run, report_date, 5);
}

}  // namespace velmori
