/*
 * Builds the run's RunSettings from the configuration in one pass and turns the printer setting
 * into a queue name or a resolved folder. Numeric flags are read as 16-bit numbers and compared by
 * value, the two text flags by exact string, and [File] Dir as a path.
 */
#include "autoprint/run_settings.h"

#include <iterator>

#include "core/config/config.h"
#include "core/config/config_path.h"
#include "core/periods/business_calendar.h"
#include "platform/process/program_folder.h"

namespace velmori {

std::string PrinterSetting(const std::string& text) {
  // A queue name such as "Office" comes back unchanged; only a text holding "/" is resolved
  // against the program folder.
  if (text.find('/') == std::string::npos) return text;
  return ResolveConfigPath(text, ProgramFolder());
}

// Keeps the seal-title array and the key array the same length, so the loop below stays within
// both.
static_assert(std::tuple_size_v<decltype(RunSettings::seal_titles)> ==
              std::size(keys::kSealBoxTitle));

RunSettings ReadRunSettings() {
  RunSettings s;
  s.paper_size = ReadConfigValue(keys::kPrintSize);
  s.calendar = ReadBusinessCalendar();
  for (size_t i = 0; i < s.seal_titles.size(); ++i) {
    s.seal_titles[i] = ReadConfigValue(keys::kSealBoxTitle[i]);
  }
  s.western_year = ReadConfigInt16(keys::kModeYear) != 0;
  // The schedule flags are numbers, so "01" counts as on.
  s.daily_scheduled = ReadConfigInt16(keys::kDailyReportScheduled) == 1;
  s.monthly_scheduled = ReadConfigInt16(keys::kMonthlyReportScheduled) == 1;
  s.yearly_scheduled = ReadConfigInt16(keys::kYearlyReportScheduled) == 1;
  s.seal_count = ReadConfigInt16(keys::kSealBoxCount);
  s.csv_export = ReadConfigInt16(keys::kFileCsvOut) == 1;
  s.csv_folder = ReadConfigPath(keys::kFileDir);
  s.fixed_time_print = ReadConfigInt16(keys::kScheduledPrinting) == 1;
  s.printer_name = PrinterSetting(ReadConfigValue(keys::kPrinterDrv));
  s.weather_field = ReadConfigInt16(keys::kWeatherField) != 0;
  s.seal_first_page_only = ReadConfigInt16(keys::kSealsOnFirstPageOnly) != 0;
  // These two are texts: only exactly "1" turns them on.
  s.digit_grouping = ReadConfigValue(keys::kDigitGrouping) == "1";
  s.five_minute_data = ReadConfigValue(keys::kFiveMinFlg) == "1";
  return s;
}

}  // namespace velmori
