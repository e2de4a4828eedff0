#ifndef VELMORI_AUTOPRINT_DISPATCHER_H_
#define VELMORI_AUTOPRINT_DISPATCHER_H_

// The whole run of autoprint: reads the printing and export settings,
// opens the master and the data database, and for each report that is due
// (the daily one at every run, the monthly one on the first day of the
// business month, the yearly one on that day of the first business month)
// sets CurrentReport and calls the printers and, page by page, the CSV
// exporters. Then it closes both databases.
//
// Every date is read from the clock when it is used, so a run that passes
// midnight names what it makes after midnight by the new day. Within one
// call the moment is taken once: an exporter's file name, its period line
// and the `now` it is given come from the same reading.

#include "autoprint/report_exporters.h"
#include "autoprint/report_printers.h"

#include <vector>

#include "core/config/config_reads.h"

namespace velmori {

// The phase text of every failure that ends a run.
inline constexpr char kAutoprintPhaseText[] = "定時刻印刷に失敗しました";

// One run, reading the databases only. Any failure of the run itself or
// of a printer closes the databases, writes the two lines of
// ReportRunFailure and ends the run: nothing after the failing step is
// made. A sheet or file that could not be made is logged where it failed
// and the run goes on. Returns the process exit status: 0 after a whole
// run, 1 after a run that ended by a failure or lacks a sheet or file,
// kAutoprintRowsSkipped after a run that made everything but left out a
// layout row whose 項目NO is no column (see PlacedColumn).
inline constexpr int kAutoprintRowsSkipped = 2;
int RunAutoprint(ReportPrinters& printers, ReportExporters& exporters);

// Where autoprint reads VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> AutoprintConfigReads();

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_DISPATCHER_H_
