#include "autoprint/sheets/sheet_printers.h"

#include "autoprint/sheets/report_sheets.h"

namespace velmori {

void SheetPrinters::sbPrintOut(AutoprintRun& run, DateTime report_date) {
  PrintPeriodSheets(engine_, metrics_, run, report_date);
}

void SheetPrinters::sbPrintOutWeek(AutoprintRun& run, DateTime report_date) {
  PrintWeeklySheets(engine_, metrics_, run, report_date);
}

void SheetPrinters::sbPrintOut30Min(AutoprintRun& run, DateTime report_date) {
  PrintIntervalSheets(engine_, metrics_, run, report_date, 30);
}

void SheetPrinters::sbPrintOut5Min(AutoprintRun& run, DateTime report_date) {
  PrintIntervalSheets(engine_, metrics_, run, report_date, 5);
}

}  // namespace velmori
