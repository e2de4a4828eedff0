#include "autoprint/run_settings.h"

#include "core/business_calendar.h"
#include "core/config.h"
#include "core/config_path.h"
#include "platform/program_folder.h"

namespace velmori {

std::string PrinterSetting(const std::string& text) {
  if (text.find('/') == std::string::npos) return text;
  return ResolveConfigPath(text, ProgramFolder());
}

RunSettings ReadRunSettings() {
  RunSettings s;
  s.paper_size = ReadConfigValue("Print", "Size");
  s.calendar = ReadBusinessCalendar();
  s.seal_titles[0] = ReadConfigValue("Inkan", "Name1");
  s.seal_titles[1] = ReadConfigValue("Inkan", "Name2");
  s.seal_titles[2] = ReadConfigValue("Inkan", "Name3");
  s.seal_titles[3] = ReadConfigValue("Inkan", "Name4");
  s.western_year = ReadConfigInt16("Mode", "Year");
  // The schedule flags are numbers, so "01" counts as on.
  s.daily_scheduled = ReadConfigInt16("Nippou", "Teiji");
  s.monthly_scheduled = ReadConfigInt16("Geppou", "Teiji");
  s.yearly_scheduled = ReadConfigInt16("Nenpou", "Teiji");
  s.seal_count = ReadConfigInt16("Inkan", "Kosuu");
  s.csv_export = ReadConfigInt16("File", "CsvOut");
  s.csv_folder = ReadConfigPath("File", "Dir");
  s.fixed_time_print = ReadConfigInt16("Teiji", "Flg");
  s.printer_name = PrinterSetting(ReadConfigValue("printer", "Drv"));
  s.weather_field = ReadConfigInt16("Tenki", "Flg");
  s.seal_first_page_only = ReadConfigInt16("Inkan", "Flg");
  // These two are texts: only exactly "1" turns them on.
  s.digit_grouping = ReadConfigValue("Keta", "Flg") == "1" ? 1 : 0;
  s.five_minute_data = ReadConfigValue("5MIN", "FLG") == "1";
  return s;
}

}  // namespace velmori
