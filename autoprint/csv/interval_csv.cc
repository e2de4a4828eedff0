// The half-hour and five-minute CSV files of one daily page: yesterday's
// slots of the interval table, each cell its own query, then the day's
// total, average, maximum and minimum as aggregates over the slots of the
// day (Null slots left out).

#include <string>
#include <vector>

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/csv_file.h"
#include "autoprint/csv/exporters.h"
#include "autoprint/line_cells.h"
#include "autoprint/csv/line_csv.h"
#include "autoprint/report_page.h"
#include "core/error_log.h"
#include "platform/format.h"

namespace velmori {
namespace {

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

db::Value FirstValue(db::Database& data_db, const std::string& sql, const char* field) {
  auto rows = data_db.OpenRecordset(sql, db::RecordsetType::kSnapshot);
  db::Value value;
  if (rows->RecordCount() != 0) {
    rows->MoveFirst();
    value = rows->Field(field);
  }
  rows->Close();
  return value;
}

// `step` minutes between slots: 30 or 5. A slot is named by its end, so
// the lines run from 00:00 to 23:30 (23:55) of yesterday; the slot ending
// at the following midnight belongs to the next day.
void WriteIntervalCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now,
                      int step) {
  db::Database& master = OpenedDatabase(run.MasterDb, "master");
  db::Database& data_db = OpenedDatabase(run.DataDb, "data");
  const std::string title = ReadPageTitle(master, "日報ページタイトル", page);
  HeadingLookups headings(master);
  const std::vector<PageItem> items = ReadPageItems(master, run.report.PageQueryName, page);
  if (items.empty()) return;

  const std::string& table = run.report.DataTableName;
  const std::string day = FormatDateTime(AddDays(now, -1), "yyyy/mm/dd");
  const int16_t grouping = run.settings.digit_grouping;

  CsvFile file;
  AddLineCsvHead(file, title, run.report.PeriodTitle, "時:分", items, headings);
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; minute += step) {
      const std::string label = TwoDigits(hour) + ":" + TwoDigits(minute);
      std::vector<std::string> cells;
      for (const PageItem& item : items) {
        const std::string sql = "SELECT * FROM " + table + " WHERE TAG_ID = " +
                                std::to_string(item.TagId()) + " AND DATE = #" + day + " " +
                                label + ":00#";
        cells.push_back(IntervalValueCell(FirstValue(data_db, sql, "DATA"), item, grouping));
      }
      file.AddLine(LineCsvRow(label, cells));
    }
  }

  struct Aggregate {
    const char* function;
    const char* alias;
  };
  const Aggregate aggregates[4] = {{"SUM", "SUMV"}, {"AVG", "AVEV"}, {"MAX", "MAXV"},
                                   {"MIN", "MINV"}};
  for (int s = 0; s < 4; ++s) {
    std::vector<std::string> cells;
    for (const PageItem& item : items) {
      const std::string sql = std::string("SELECT ") + aggregates[s].function + "(DATA) AS [" +
                              aggregates[s].alias + "] FROM " + table + " WHERE DATE >= #" + day +
                              " 00:00:00# AND DATE <= #" + day + " 23:59:00# AND TAG_ID = " +
                              std::to_string(item.TagId());
      db::Value value = FirstValue(data_db, sql, aggregates[s].alias);
      // A day without values has no aggregate: the cell stays empty.
      if (value.IsText() && !IsNumeric(value.AsText())) value = db::Value();
      cells.push_back(IntervalValueCell(value, item, grouping));
    }
    file.AddLine(LineCsvRow(kSummaryLabels[s], cells));
  }
  file.Save(path);
}

}  // namespace

void sbCsvOut30Min(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  ContainFailure([&] { WriteIntervalCsv(run, path, page, now, 30); },
                 [](const Failure& failure) {
                   ReportRunFailure("30分CSVファイル作成エラー", failure);
                 });
}

void sbCsvOut5Min(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  ContainFailure([&] { WriteIntervalCsv(run, path, page, now, 5); },
                 [](const Failure& failure) {
                   ReportRunFailure("5分CSVファイル作成エラー", failure);
                 });
}

}  // namespace velmori
