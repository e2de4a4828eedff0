/*
 * Declares CsvExporters, the ReportExporters implementation that main hands to RunAutoprint. Each
 * override takes the run, the target path, the page number and the moment the dispatcher took for
 * the call, and returns nothing, since failures are handled below it.
 */
#ifndef VELMORI_AUTOPRINT_CSV_CSV_EXPORTERS_H_
#define VELMORI_AUTOPRINT_CSV_CSV_EXPORTERS_H_

#include <cstdint>
#include <string>

#include "autoprint/report_exporters.h"

namespace velmori {

// The exporters of this folder, as the dispatcher calls them.
class CsvExporters : public ReportExporters {
 public:
  // The daily, monthly or yearly file; which one is chosen inside the free function by the
  // report's kind.
  void ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page,
                       DateTime now) override;
  void ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page,
                       DateTime now) override;
  void ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page,
                         DateTime now) override;
  void ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                           DateTime now) override;
  void ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                              DateTime now) override;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_CSV_EXPORTERS_H_
