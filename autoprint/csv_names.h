#ifndef VELMORI_AUTOPRINT_CSV_NAMES_H_
#define VELMORI_AUTOPRINT_CSV_NAMES_H_

// Names and period lines of the CSV files, worked out from one moment: the
// one the dispatcher takes for the exporter call, so that a file's name,
// its period line and its rows always tell the same day.

#include <cstdint>
#include <string>

#include "autoprint/report_kind.h"
#include "platform/text/datetime.h"

namespace velmori {

enum class CsvFileKind {
  kDaily,          // yymmddpp.csv of yesterday
  kWeekly,         // W_yymmddpp.csv
  kHalfHour,       // 30Min_yymmddpp.csv
  kFiveMinute,     // 5Min_yymmddpp.csv
  kRawFiveMinute,  // F_yymmddpp.csv
  kMonthly,        // yymmpp.csv of the day 27 days ago
  kYearly,         // yypp.csv of the day 365 days ago
};

// The full path: folder, "/", the name (page as at least two digits).
// The folder is taken as it is; no separator is added or dropped.
std::string CsvFilePath(const std::string& folder, CsvFileKind file, DateTime now, int16_t page);

// The date of a report period as its files and sheets show it: the day
// (daily), its month (monthly) or its year (yearly), with the western year
// when western_year is set, else the Japanese era.
std::string PeriodDateText(ReportKind report_kind, DateTime day, bool western_year);

// Line 2 of every CSV file of a report: yesterday's date (daily), the
// month 27 days ago (monthly) or the year 365 days ago (yearly), with the
// western year when western_year is set, else the Japanese era.
std::string PeriodTitleOf(ReportKind report_kind, DateTime now, bool western_year);

// The label of a row of a period report, files and sheets alike: "08:00"
// for the hours of a day, "8" for days and months.
std::string PeriodRowLabel(ReportKind report_kind, int v);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_NAMES_H_
