#include "autoprint/csv/csv_exporters.h"

#include "autoprint/csv/exporters.h"

namespace velmori {

void CsvExporters::sbCsvOut(AutoprintRun& run, const std::string& path, int16_t page,
                            DateTime now) {
  velmori::sbCsvOut(run, path, page, now);
}

void CsvExporters::sbCsvOutWeek(AutoprintRun& run, const std::string& path, int16_t page,
                                DateTime now) {
  velmori::sbCsvOutWeek(run, path, page, now);
}

void CsvExporters::sbCsvOut30Min(AutoprintRun& run, const std::string& path, int16_t page,
                                 DateTime now) {
  velmori::sbCsvOut30Min(run, path, page, now);
}

void CsvExporters::sbCsvOut5Min(AutoprintRun& run, const std::string& path, int16_t page,
                                DateTime now) {
  velmori::sbCsvOut5Min(run, path, page, now);
}

void CsvExporters::sbCsvOutRaw5Min(AutoprintRun& run, const std::string& path, int16_t page,
                                   DateTime now) {
  velmori::sbCsvOutRaw5Min(run, path, page, now);
}

}  // namespace velmori
