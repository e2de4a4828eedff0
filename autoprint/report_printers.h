#ifndef VELMORI_AUTOPRINT_REPORT_PRINTERS_H_
#define VELMORI_AUTOPRINT_REPORT_PRINTERS_H_

// The report sheet printers as the dispatcher calls them. They read the
// run's settings and CurrentReport and print every selected page of the
// report; report_date is the clock less one, 27 or 365 days, taken just
// before the call.
//
// A printer has no failure handling of its own: what it throws ends the
// run through the dispatcher's handler. A print engine that does not start
// or a job it cannot deliver is the one exception: it is told (box and
// error log), the run's output is marked as failed, and the run goes on.

#include "autoprint/report_state.h"
#include "platform/text/datetime.h"

namespace velmori {

class ReportPrinters {
 public:
  virtual ~ReportPrinters() = default;

  // Daily, monthly or yearly sheets, by the report's kind.
  virtual void PrintPeriodReport(AutoprintRun& run, DateTime report_date) = 0;
  // Weekly sheets of the daily pages: the seven days that end on report_date.
  virtual void PrintWeeklyReport(AutoprintRun& run, DateTime report_date) = 0;
  // Half-hour and five-minute sheets of the daily pages for report_date.
  virtual void PrintHalfHourReport(AutoprintRun& run, DateTime report_date) = 0;
  virtual void PrintFiveMinuteReport(AutoprintRun& run, DateTime report_date) = 0;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_PRINTERS_H_
