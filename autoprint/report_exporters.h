#ifndef VELMORI_AUTOPRINT_REPORT_EXPORTERS_H_
#define VELMORI_AUTOPRINT_REPORT_EXPORTERS_H_

// The CSV exporters as the dispatcher calls them: one file of one page
// each, at the full path the dispatcher built from `now`. They handle
// their own failures and return normally; a file they could not make
// marks the run's output as failed.

#include <cstdint>
#include <string>

#include "autoprint/report_state.h"
#include "platform/text/datetime.h"

namespace velmori {

class ReportExporters {
 public:
  virtual ~ReportExporters() = default;

  virtual void ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page,
                               DateTime now) = 0;
  virtual void ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page,
                               DateTime now) = 0;
  virtual void ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                 DateTime now) = 0;
  virtual void ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                   DateTime now) = 0;
  virtual void ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                      DateTime now) = 0;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_EXPORTERS_H_
