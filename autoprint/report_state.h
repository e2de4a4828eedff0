#ifndef VELMORI_AUTOPRINT_REPORT_STATE_H_
#define VELMORI_AUTOPRINT_REPORT_STATE_H_

// The state of one autoprint run that the dispatcher sets up and the
// printers and exporters read: the settings read at the start, the report
// being produced, and the two open databases. Members keep the names the
// report code has always used for them.

#include <array>
#include <cstdint>
#include <string>

#include "platform/db.h"

namespace velmori {

// Printing and export settings, read once at the start of a run.
struct RunSettings {
  std::string PaperSize;            // [Print] Size: "A3" or "A4"
  int16_t DayStartHour = 0;         // [Nippou] Hour
  int16_t MonthStartDay = 0;        // [Geppou] Day
  int16_t YearStartMonth = 0;       // [Nenpou] Month
  std::array<std::string, 4> SealTitle;  // [Inkan] Name1..Name4
  int16_t WesternYear = 0;          // [Mode] Year: not 0 western years, 0 Japanese era
  int16_t DailyScheduled = 0;       // [Nippou] Teiji
  int16_t MonthlyScheduled = 0;     // [Geppou] Teiji
  int16_t YearlyScheduled = 0;      // [Nenpou] Teiji
  int16_t SealCount = 0;            // [Inkan] Kosuu
  int16_t CsvExport = 0;            // [File] CsvOut
  std::string CsvFolder;            // [File] Dir
  int16_t FixedTimePrint = 0;       // [Teiji] Flg
  std::string PrinterName;          // [printer] Drv
  int16_t WeatherField = 0;         // [Tenki] Flg
  int16_t SealFirstPageOnly = 0;    // [Inkan] Flg
  int16_t DigitGrouping = 0;        // 1 when [Keta] Flg is exactly "1"
  bool FiveMinuteData = false;      // [5MIN] FLG is exactly "1"
};

// The report being produced, set by the dispatcher before each call.
struct CurrentReport {
  int16_t ReportKind = 0;           // 1 daily, 2 monthly, 3 yearly
  std::string SortQueryName;        // 日報情報ソート, 月報情報ソート, 年報情報ソート
  std::string DataTableName;        // D_DDAT, D_30DAT, D_5DAT, D_MDAT, D_YDAT
  std::string PageQueryName;        // 日報情報ページ単位抽出, ...
  int16_t RowCount = 0;
  int16_t FirstRowLabel = 0;
  int16_t PageCount = 0;
  std::string PeriodTitle;          // line 2 of every CSV file of the block
};

struct AutoprintRun {
  RunSettings settings;
  CurrentReport report;
  db::Database* MasterDb = nullptr;
  db::Database* DataDb = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_STATE_H_
