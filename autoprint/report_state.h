#ifndef VELMORI_AUTOPRINT_REPORT_STATE_H_
#define VELMORI_AUTOPRINT_REPORT_STATE_H_

// The state of one autoprint run that the dispatcher sets up and the
// printers and exporters read: the settings read at the start, the report
// being produced, and the two open databases.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "autoprint/report_kind.h"
#include "core/periods/business_calendar.h"
#include "platform/db/db.h"

namespace velmori {

class HeadingLookups;
class PageReads;

// Printing and export settings, read once at the start of a run.
struct RunSettings {
  std::string paper_size;                  // [Print] Size: "A3", "A4", "B4", "B5", "15", "10"
  BusinessCalendar calendar;               // [Nippou] Hour, [Geppou] Day, [Nenpou] Month
  std::array<std::string, 4> seal_titles;  // [Inkan] Name1..Name4
  bool western_year = false;               // [Mode] Year not 0; else the Japanese era
  bool daily_scheduled = false;            // [Nippou] Teiji is 1
  bool monthly_scheduled = false;          // [Geppou] Teiji is 1
  bool yearly_scheduled = false;           // [Nenpou] Teiji is 1
  int16_t seal_count = 0;                  // [Inkan] Kosuu
  bool csv_export = false;                 // [File] CsvOut is 1
  std::string csv_folder;                  // [File] Dir
  bool fixed_time_print = false;           // [Teiji] Flg is 1
  std::string printer_name;                // [printer] Drv
  bool weather_field = false;              // [Tenki] Flg not 0
  bool seal_first_page_only = false;       // [Inkan] Flg not 0
  bool digit_grouping = false;             // [Keta] Flg is exactly "1"
  bool five_minute_data = false;           // [5MIN] FLG is exactly "1"
};

// The report being produced, set by the dispatcher before each call.
struct CurrentReport {
  ReportKind kind = ReportKind::kDaily;
  std::string sort_query;  // 日報情報ソート, 月報情報ソート, 年報情報ソート
  std::string data_table;  // D_DDAT, D_30DAT, D_5DAT, D_MDAT, D_YDAT
  std::string page_query;  // 日報情報ページ単位抽出, ...
  int16_t row_count = 0;
  int16_t first_row_label = 0;
  int16_t page_count = 0;
  std::string period_title;  // line 2 of every CSV file of the block
};

struct AutoprintRun {
  RunSettings settings;
  CurrentReport report;
  db::Database* master = nullptr;
  db::Database* data = nullptr;
  // Set when a sheet or CSV file could not be made. Its failure is logged
  // and the run goes on with the others, but the run does not end as a
  // whole one.
  bool output_failed = false;
  // Set when a row of a page's items was left out for a 項目NO that is no
  // column; each such row is logged once per run, by the key in
  // skipped_rows.
  bool rows_skipped = false;
  std::set<std::string> skipped_rows;
  // The heading names of `headings_master`, read once for the run's CSV
  // files (see RunHeadings).
  std::shared_ptr<HeadingLookups> headings;
  const db::Database* headings_master = nullptr;
  // Each page's title, items and selection, read once for the run (see
  // RunPageItems).
  std::shared_ptr<PageReads> pages;
  const db::Database* pages_master = nullptr;
  // The rows of one period of a period table, read once for the sheets and
  // every page's CSV file (see RunPeriodRows), and the whole reads of each
  // table this run has made.
  std::shared_ptr<db::Recordset> period_rows;
  std::string period_source;  // the table and its DATE key
  const db::Database* period_data = nullptr;
  std::map<std::string, int> period_reads;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_STATE_H_
