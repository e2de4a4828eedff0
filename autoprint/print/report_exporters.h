#ifndef VELMORI_AUTOPRINT_PRINT_REPORT_EXPORTERS_H_
#define VELMORI_AUTOPRINT_PRINT_REPORT_EXPORTERS_H_

// The CSV exporters as the dispatcher calls them: one file of one page
// each, at the full path the dispatcher built from `now`. They handle
// their own failures and return normally.

#include <cstdint>
#include <string>

#include "autoprint/print/report_state.h"
#include "platform/datetime.h"

namespace velmori {

class ReportExporters {
 public:
  virtual ~ReportExporters() = default;

  virtual void sbCsvOut(AutoprintRun& run, const std::string& path, int16_t page,
                        DateTime now) = 0;
  virtual void sbCsvOutWeek(AutoprintRun& run, const std::string& path, int16_t page,
                            DateTime now) = 0;
  virtual void sbCsvOut30Min(AutoprintRun& run, const std::string& path, int16_t page,
                             DateTime now) = 0;
  virtual void sbCsvOut5Min(AutoprintRun& run, const std::string& path, int16_t page,
                            DateTime now) = 0;
  virtual void sbCsvOutRaw5Min(AutoprintRun& run, const std::string& path, int16_t page,
                               DateTime now) = 0;
};

// The exporters of autoprint/export.
class CsvExporters : public ReportExporters {
 public:
  void sbCsvOut(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) override;
  void sbCsvOutWeek(AutoprintRun& run, const std::string& path, int16_t page,
                    DateTime now) override;
  void sbCsvOut30Min(AutoprintRun& run, const std::string& path, int16_t page,
                     DateTime now) override;
  void sbCsvOut5Min(AutoprintRun& run, const std::string& path, int16_t page,
                    DateTime now) override;
  void sbCsvOutRaw5Min(AutoprintRun& run, const std::string& path, int16_t page,
                       DateTime now) override;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_PRINT_REPORT_EXPORTERS_H_
