// autoprint: prints and exports the reports that are due, once, and ends.
#include <exception>
#include <memory>
#include <string>

#include "autoprint/csv/csv_exporters.h"
#include "autoprint/dispatcher.h"
#include "autoprint/sheets/sheet_printers.h"
#include "core/log/error_log.h"
#include "platform/print/print_engine_pdf.h"
#include "platform/process/stop_signal.h"

int main() {
  velmori::SetProgramName("autoprint");
  // A stop ends the run between two sheets or files, never inside one.
  velmori::CatchStopSignals();
  // A job the engine refuses or cannot deliver leaves its reason in the
  // error log, where whoever looks after the unattended machine reads.
  std::unique_ptr<velmori::PrintEngine> engine =
      velmori::CreatePrintEngine([](const std::string& message) {
        try {
          velmori::WriteErrorLog(message, "", velmori::kErrorLogIndex);
        } catch (const std::exception&) {
          // A log that cannot be written must not stop the printing.
        }
      });
  velmori::SheetPrinters printers(*engine);
  velmori::CsvExporters exporters;
  return velmori::RunAutoprint(printers, exporters);
}
