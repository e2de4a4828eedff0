#ifndef VELMORI_AUTOPRINT_CSV_EXPORTERS_H_
#define VELMORI_AUTOPRINT_CSV_EXPORTERS_H_

// The CSV exporters of autoprint. Each writes one file of one page and
// handles its own failures: none of them throws to the dispatcher.
//
// `now` is the moment the dispatcher took for this call: the file's name,
// its period line and its rows all come from that one moment, so a run
// that passes midnight never writes a file that mixes two days.

#include <cstdint>
#include <string>

#include "autoprint/report_state.h"
#include "platform/text/datetime.h"

namespace velmori {

// Daily, monthly or yearly report file of one page (by the report's kind).
void ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now);
// Weekly file of one daily page: the seven days that end yesterday.
void ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now);
// Half-hour file of one daily page from D_30DAT.
void ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now);
// Five-minute file of one daily page from D_5DAT.
void ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now);
// Five-minute file of one daily page taken straight from yesterday's raw
// minute file, when five-minute data are not kept in the database.
void ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_EXPORTERS_H_
