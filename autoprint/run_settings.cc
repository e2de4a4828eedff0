#include "autoprint/run_settings.h"

#include "core/config.h"

namespace velmori {

RunSettings ReadRunSettings() {
  RunSettings s;
  s.PaperSize = ReadConfigValue("Print", "Size");
  s.DayStartHour = ReadConfigInt16("Nippou", "Hour");
  s.MonthStartDay = ReadConfigInt16("Geppou", "Day");
  s.YearStartMonth = ReadConfigInt16("Nenpou", "Month");
  s.SealTitle[0] = ReadConfigValue("Inkan", "Name1");
  s.SealTitle[1] = ReadConfigValue("Inkan", "Name2");
  s.SealTitle[2] = ReadConfigValue("Inkan", "Name3");
  s.SealTitle[3] = ReadConfigValue("Inkan", "Name4");
  s.WesternYear = ReadConfigInt16("Mode", "Year");
  // The schedule flags are numbers, so "01" counts as on.
  s.DailyScheduled = ReadConfigInt16("Nippou", "Teiji");
  s.MonthlyScheduled = ReadConfigInt16("Geppou", "Teiji");
  s.YearlyScheduled = ReadConfigInt16("Nenpou", "Teiji");
  s.SealCount = ReadConfigInt16("Inkan", "Kosuu");
  s.CsvExport = ReadConfigInt16("File", "CsvOut");
  s.CsvFolder = ReadConfigValue("File", "Dir");
  s.FixedTimePrint = ReadConfigInt16("Teiji", "Flg");
  s.PrinterName = ReadConfigValue("printer", "Drv");
  s.WeatherField = ReadConfigInt16("Tenki", "Flg");
  s.SealFirstPageOnly = ReadConfigInt16("Inkan", "Flg");
  // These two are texts: only exactly "1" turns them on.
  s.DigitGrouping = ReadConfigValue("Keta", "Flg") == "1" ? 1 : 0;
  s.FiveMinuteData = ReadConfigValue("5MIN", "FLG") == "1";
  return s;
}

}  // namespace velmori
