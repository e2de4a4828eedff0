// autoprint: prints and exports the reports that are due, once, and ends.
#include "autoprint/print/dispatcher.h"
#include "autoprint/print/report_exporters.h"
#include "autoprint/print/unsupported_printers.h"
#include "core/error_log.h"

int main() {
  velmori::SetProgramName("autoprint");
  // Report sheets cannot be printed on this installation yet; the run
  // still writes its CSV files.
  velmori::UnsupportedPrinters printers;
  velmori::CsvExporters exporters;
  return velmori::RunAutoprint(printers, exporters);
}
