// The half-hour and five-minute CSV files of one daily page: yesterday's
// slots of the interval table, then the day's total, average, maximum and
// minimum as aggregates over the slots of the day (Null slots left out).

#include <string>
#include <vector>

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/csv_file.h"
#include "autoprint/csv/exporters.h"
#include "autoprint/csv/line_csv.h"
#include "autoprint/interval_day.h"
#include "autoprint/line_cells.h"
#include "autoprint/report_page.h"
#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// `step` minutes between slots: 30 or 5. A slot is named by its end, so
// the lines run from 00:00 to 23:30 (23:55) of yesterday; the slot ending
// at the following midnight belongs to the next day.
void WriteIntervalCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now,
                      int step) {
  db::Database& data_db = OpenedDatabase(run.data, "data");
  const std::string& title = RunPageTitle(run, tbl::kDailyTitles, page);
  HeadingLookups& headings = RunHeadings(run);
  const std::vector<PageItem>& items = RunPageItems(run, page);
  if (items.empty()) return;

  const DateTime day = DateOnly(AddDays(now, -1));
  const bool grouping = run.settings.digit_grouping;

  IntervalDay slots(data_db, run.report.data_table, day, items);
  CsvFile file;
  AddLineCsvHead(file, title, run.report.period_title, "時:分", items, headings);
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; minute += step) {
      const std::string label = TwoDigits(hour) + ":" + TwoDigits(minute);
      std::vector<std::string> cells;
      for (const PageItem& item : items) {
        cells.push_back(
            IntervalValueCell(slots.Slot(item.TagId(), hour * 60 + minute), item, grouping));
      }
      file.AddLine(LineCsvRow(label, cells));
    }
  }

  for (int s = 0; s < 4; ++s) {
    std::vector<std::string> cells;
    for (const PageItem& item : items) {
      db::Value value = slots.Totals(item.TagId())[s];
      // A day without values has no aggregate: the cell stays empty.
      if (value.IsText() && !IsNumeric(value.AsText())) value = db::Value();
      cells.push_back(IntervalValueCell(value, item, grouping));
    }
    file.AddLine(LineCsvRow(kSummaryLabels[s], cells));
  }
  file.Save(path);
}

}  // namespace

void ExportHalfHourCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  ContainFailure(
      run, [&] { WriteIntervalCsv(run, path, page, now, 30); },
      [](const Failure& failure) { ReportRunFailure("30分CSVファイル作成エラー", failure); });
}

void ExportFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  ContainFailure(
      run, [&] { WriteIntervalCsv(run, path, page, now, 5); },
      [](const Failure& failure) { ReportRunFailure("5分CSVファイル作成エラー", failure); });
}

}  // namespace velmori
