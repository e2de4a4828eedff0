#ifndef VELMORI_AUTOPRINT_SHEETS_SHEET_PRINTERS_H_
#define VELMORI_AUTOPRINT_SHEETS_SHEET_PRINTERS_H_

// The report sheet printers of autoprint on a print engine: one engine job
// per call, sent to the configured printer.

#include "autoprint/report_printers.h"
#include "autoprint/sheets/sheet_canvas.h"
#include "platform/print/print_engine.h"

namespace velmori {

class SheetPrinters : public ReportPrinters {
 public:
  explicit SheetPrinters(PrintEngine& engine) : engine_(engine) {}

  void PrintPeriodReport(AutoprintRun& run, DateTime report_date) override;
  void PrintWeeklyReport(AutoprintRun& run, DateTime report_date) override;
  void PrintHalfHourReport(AutoprintRun& run, DateTime report_date) override;
  void PrintFiveMinuteReport(AutoprintRun& run, DateTime report_date) override;

 private:
  PrintEngine& engine_;
  // Set by the paper size of each call and kept from one call to the
  // next; a paper size without layouts leaves them as they were.
  LayoutMetrics metrics_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_SHEET_PRINTERS_H_
