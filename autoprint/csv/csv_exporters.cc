/*
 * Forwards each of the dispatcher's CSV calls on CsvExporters to the free exporter function of the
 * same name, with its arguments unchanged. The members add no handling of their own: as
 * exporters.h sets out, each free function contains its own failures, so nothing is thrown from
 * here to the dispatcher.
 */
#include "autoprint/csv/csv_exporters.h"

#include "autoprint/csv/exporters.h"

namespace velmori {

void CsvExporters::ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                   DateTime now) {
  // The velmori:: qualifier is needed, since an unqualified name inside a member function finds
  // this member first and would call itself forever.
  velmori::ExportPeriodCsv(run, path, page, now);
}

void CsvExporters::ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                   DateTime now) {
  velmori::ExportWeeklyCsv(run, path, page, now);
}

void CsvExporters::ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                     DateTime now) {
  velmori::ExportHalfHourCsv(run, path, page, now);
}

void CsvExporters::ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                       DateTime now) {
  velmori::ExportFiveMinuteCsv(run, path, page, now);
}

void CsvExporters::ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                                          DateTime now) {
  velmori::ExportRawFiveMinuteCsv(run, path, page, now);
}

}  // namespace velmori
