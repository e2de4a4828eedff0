/*
 * Turns one run moment into CSV file paths, period lines and row labels. Every daily-family file
 * is named after yesterday, the monthly file after the day 27 days back and the yearly file after
 * the day 365 days back. PeriodTitleOf uses the same three offsets, so a file's name and its
 * period line agree when both come from the same `now`. The page number is added after the name.
 */
#include "autoprint/csv_names.h"

#include <cstdio>
#include <string>

#include "platform/text/format.h"

namespace velmori {
namespace {

// The report periods of the three kinds end on these days before the run:
// yesterday, a day of the month that ended yesterday, a day of the year
// that ended yesterday.
DateTime DailyDay(DateTime now) { return AddDays(now, -1); }
// For example, run on 1 January 2024, 27 days back is 5 December 2023, so the monthly name is
// 2312.
DateTime MonthlyDay(DateTime now) { return AddDays(now, -27); }
// In a leap year the 365 days can stop inside the same year: from 31 December 2024 they reach 1
// January 2024.
DateTime YearlyDay(DateTime now) { return AddDays(now, -365); }

}  // namespace

std::string CsvFilePath(const std::string& folder, CsvFileKind file, DateTime now, int16_t page) {
  std::string name;
  switch (file) {
    case CsvFileKind::kDaily: name = FormatDateTime(DailyDay(now), "yymmdd"); break;
    case CsvFileKind::kWeekly: name = "W_" + FormatDateTime(DailyDay(now), "yymmdd"); break;
    case CsvFileKind::kHalfHour: name = "30Min_" + FormatDateTime(DailyDay(now), "yymmdd"); break;
    case CsvFileKind::kFiveMinute: name = "5Min_" + FormatDateTime(DailyDay(now), "yymmdd"); break;
    case CsvFileKind::kRawFiveMinute: name = "F_" + FormatDateTime(DailyDay(now), "yymmdd"); break;
    case CsvFileKind::kMonthly: name = FormatDateTime(MonthlyDay(now), "yymm"); break;
    case CsvFileKind::kYearly: name = FormatDateTime(YearlyDay(now), "yy"); break;
  }
  char number[16];
  // %02d pads but never cuts: page 3 gives 03 and page 105 gives 105, while a negative page keeps
  // its minus sign.
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(page));
  return folder + "/" + name + number + ".csv";
}

std::string PeriodDateText(ReportKind report_kind, DateTime day, bool western) {
  switch (report_kind) {
    // The era form puts the era name and the year within that era where the western form has the
    // four-digit year.
    case ReportKind::kMonthly: return FormatDateTime(day, western ? "yyyy年 m月" : "ggg e年 m月");
    case ReportKind::kYearly: return FormatDateTime(day, western ? "yyyy年度" : "ggg e年度");
    // Every kind other than monthly and yearly gets the full date with its weekday.
    default: return FormatDateTime(day, western ? "yyyy年 m月 d日 aaaa" : "ggg e年 m月 d日 aaaa");
  }
}

// Only monthly and yearly pick their own day; every other kind takes yesterday.
std::string PeriodTitleOf(ReportKind report_kind, DateTime now, bool western_year) {
  switch (report_kind) {
    case ReportKind::kMonthly:
      return PeriodDateText(ReportKind::kMonthly, MonthlyDay(now), western_year);
    case ReportKind::kYearly:
      return PeriodDateText(ReportKind::kYearly, YearlyDay(now), western_year);
    default: return PeriodDateText(ReportKind::kDaily, DailyDay(now), western_year);
  }
}

std::string PeriodRowLabel(ReportKind report_kind, int v) {
  // Any kind but daily shows the plain number. Daily hours are padded to two digits, so 8 gives
  // 08:00 and 23 gives 23:00.
  if (report_kind != ReportKind::kDaily) return std::to_string(v);
  return (v < 10 ? "0" : "") + std::to_string(v) + ":00";
}

}  // namespace velmori
