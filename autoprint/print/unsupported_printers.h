#ifndef VELMORI_AUTOPRINT_PRINT_UNSUPPORTED_PRINTERS_H_
#define VELMORI_AUTOPRINT_PRINT_UNSUPPORTED_PRINTERS_H_

// Printers of an installation that cannot print report sheets yet. Each
// call leaves one line in the error log, so whoever set printing on sees
// why no sheet came out, and returns: the run goes on and still writes its
// CSV files.

#include <string>

#include "autoprint/print/report_printers.h"

namespace velmori {

class UnsupportedPrinters : public ReportPrinters {
 public:
  void sbPrintOut(AutoprintRun& run, DateTime report_date) override;
  void sbPrintOutWeek(AutoprintRun& run, DateTime report_date) override;
  void sbPrintOut30Min(AutoprintRun& run, DateTime report_date) override;
  void sbPrintOut5Min(AutoprintRun& run, DateTime report_date) override;
};

// The log line of one skipped report, e.g. "週報を印刷できません（帳票印刷は未対応です）".
std::string UnsupportedPrintText(const std::string& report_name);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_PRINT_UNSUPPORTED_PRINTERS_H_
