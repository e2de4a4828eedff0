#include "autoprint/csv_names.h"

#include <cstdio>

#include "platform/format.h"

namespace velmori {
namespace {

// The report periods of the three kinds end on these days before the run:
// yesterday, a day of the month that ended yesterday, a day of the year
// that ended yesterday.
DateTime DailyDay(DateTime now) { return AddDays(now, -1); }
DateTime MonthlyDay(DateTime now) { return AddDays(now, -27); }
DateTime YearlyDay(DateTime now) { return AddDays(now, -365); }

}  // namespace

std::string CsvFilePath(const std::string& folder, CsvFileKind file, DateTime now, int16_t page) {
  std::string name;
  switch (file) {
    case CsvFileKind::kDaily:
      name = FormatDateTime(DailyDay(now), "yymmdd");
      break;
    case CsvFileKind::kWeekly:
      name = "W_" + FormatDateTime(DailyDay(now), "yymmdd");
      break;
    case CsvFileKind::kHalfHour:
      name = "30Min_" + FormatDateTime(DailyDay(now), "yymmdd");
      break;
    case CsvFileKind::kFiveMinute:
      name = "5Min_" + FormatDateTime(DailyDay(now), "yymmdd");
      break;
    case CsvFileKind::kRawFiveMinute:
      name = "F_" + FormatDateTime(DailyDay(now), "yymmdd");
      break;
    case CsvFileKind::kMonthly:
      name = FormatDateTime(MonthlyDay(now), "yymm");
      break;
    case CsvFileKind::kYearly:
      name = FormatDateTime(YearlyDay(now), "yy");
      break;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(page));
  return folder + "/" + name + number + ".csv";
}

std::string PeriodDateText(int16_t report_kind, DateTime day, int16_t western_year) {
  const bool western = western_year != 0;
  switch (report_kind) {
    case 2:
      return FormatDateTime(day, western ? "yyyy年 m月" : "ggg e年 m月");
    case 3:
      return FormatDateTime(day, western ? "yyyy年度" : "ggg e年度");
    default:
      return FormatDateTime(day, western ? "yyyy年 m月 d日 aaaa" : "ggg e年 m月 d日 aaaa");
  }
}

std::string PeriodTitleOf(int16_t report_kind, DateTime now, int16_t western_year) {
  switch (report_kind) {
    case 2:
      return PeriodDateText(2, MonthlyDay(now), western_year);
    case 3:
      return PeriodDateText(3, YearlyDay(now), western_year);
    default:
      return PeriodDateText(1, DailyDay(now), western_year);
  }
}

}  // namespace velmori
