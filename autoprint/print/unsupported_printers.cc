#include "autoprint/print/unsupported_printers.h"

#include <string>

#include "core/error_log.h"

namespace velmori {
namespace {

// A log line that cannot be written is a failure like any other inside a
// printer: it reaches the run's handler.
void Tell(const std::string& report_name) {
  WriteErrorLog(UnsupportedPrintText(report_name), "", kErrorLogIndex);
}

}  // namespace

std::string UnsupportedPrintText(const std::string& report_name) {
  return report_name + "を印刷できません（帳票印刷は未対応です）";
}

void UnsupportedPrinters::sbPrintOut(AutoprintRun& run, DateTime /*report_date*/) {
  switch (run.report.ReportKind) {
    case 2:
      Tell("月報");
      break;
    case 3:
      Tell("年報");
      break;
    default:
      Tell("日報");
      break;
  }
}

void UnsupportedPrinters::sbPrintOutWeek(AutoprintRun&, DateTime) { Tell("週報"); }
void UnsupportedPrinters::sbPrintOut30Min(AutoprintRun&, DateTime) { Tell("30分報"); }
void UnsupportedPrinters::sbPrintOut5Min(AutoprintRun&, DateTime) { Tell("5分報"); }

}  // namespace velmori
