#ifndef VELMORI_AUTOPRINT_SHEETS_REPORT_SHEETS_H_
#define VELMORI_AUTOPRINT_SHEETS_REPORT_SHEETS_H_

// The sheets of each printer, drawn through the sheet frame. `metrics`
// belong to the caller and keep what the last known paper size set. A job
// that does not start or is not delivered marks the run's output as
// failed.

#include "autoprint/report_state.h"
#include "autoprint/sheets/sheet_canvas.h"
#include "platform/print/print_engine.h"
#include "platform/text/datetime.h"

namespace velmori {

// Daily, monthly or yearly sheets (by the report's kind) of the period
// that report_date lies in: the stored values of data_table, row_count
// rows labelled from first_row_label.
void PrintPeriodSheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                       DateTime report_date);

// One sheet per daily page: the row_count days that end on report_date.
void PrintWeeklySheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                       DateTime report_date);

// The slots of report_date's day from data_table, 24 rows a sheet:
// two sheets per daily page for 30-minute slots, twelve for 5-minute ones.
void PrintIntervalSheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                         DateTime report_date, int slot_minutes);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_REPORT_SHEETS_H_
