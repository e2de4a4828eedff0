// The daily, monthly and yearly CSV file of one page: the stored texts of
// the kind's table, one line per hour, day or month of the business
// period, then the four stored summaries.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/csv_file.h"
#include "autoprint/csv/exporters.h"
#include "autoprint/csv/line_csv.h"
#include "autoprint/csv_names.h"
#include "autoprint/line_cells.h"
#include "autoprint/report_page.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

struct KindFrame {
  const char* title_table;
  const char* unit_label;
  int days_back;            // from the call's moment to a day of the period
  const char* key_pattern;  // the DATE key of the period's rows
};

KindFrame FrameOf(ReportKind report_kind) {
  switch (report_kind) {
    case ReportKind::kDaily: return {tbl::kDailyTitles, "時", 1, "yyyy/m/d"};
    case ReportKind::kMonthly: return {tbl::kMonthlyTitles, "日", 27, "yyyy/m"};
    case ReportKind::kYearly: return {tbl::kYearlyTitles, "月", 365, "yyyy"};
  }
  throw Failure(err::kInvalidProcedureCall, ProgramName(),
                "no report kind " + std::to_string(static_cast<int>(report_kind)));
}

// The cells of an item's row: DATA_1 to DATA_n, then TOTAL, AVE, MAX, MIN.
std::optional<std::vector<db::Value>> ItemRow(db::Recordset& data, const PageItem& item,
                                              int row_count) {
  data.FindFirst(col::kTagId, db::Value(item.TagId()));
  if (data.NoMatch()) return std::nullopt;
  std::vector<db::Value> cells;
  for (int r = 1; r <= row_count; ++r)
    cells.push_back(data.Field(col::kSlotPrefix + std::to_string(r)));
  for (const char* summary : {col::kTotal, col::kAverage, col::kMaximum, col::kMinimum})
    cells.push_back(data.Field(summary));
  return cells;
}

void WriteReportCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  const CurrentReport& report = run.report;
  const KindFrame frame = FrameOf(report.kind);
  const std::string key = FormatDateTime(AddDays(now, -frame.days_back), frame.key_pattern);

  const std::string& title = RunPageTitle(run, frame.title_table, page);
  // The period's rows as the sheets read them, once for every page.
  db::Recordset& data = RunPeriodRows(run, report.data_table, key);
  HeadingLookups& headings = RunHeadings(run);
  const std::vector<PageItem>& items = RunPageItems(run, page);
  if (items.empty()) return;

  // No value line below one row; the summaries are always there.
  const int row_count = std::max(0, int{report.row_count});
  std::vector<std::optional<std::vector<db::Value>>> rows;
  for (const PageItem& item : items) rows.push_back(ItemRow(data, item, row_count));

  const bool grouping = run.settings.digit_grouping;
  auto cells_at = [&](int index) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < items.size(); ++i) {
      const db::Value* stored = rows[i] ? &(*rows[i])[index] : nullptr;
      cells.push_back(StoredValueCell(stored, items[i], grouping));
    }
    return cells;
  };

  CsvFile file;
  AddLineCsvHead(file, title, report.period_title, frame.unit_label, items, headings);
  // Line r holds column r of the business period, whose first column is
  // the hour, day or month the period starts with; labels wrap to 1.
  int label = report.first_row_label;
  for (int r = 1; r <= row_count; ++r) {
    file.AddLine(LineCsvRow(PeriodRowLabel(report.kind, label), cells_at(r - 1)));
    if (++label > row_count) label = 1;
  }
  for (int s = 0; s < 4; ++s) {
    file.AddLine(LineCsvRow(kSummaryLabels[s], cells_at(row_count + s)));
  }
  file.Save(path);
}

}  // namespace

void ExportPeriodCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  ContainFailure(
      run, [&] { WriteReportCsv(run, path, page, now); },
      [](const Failure& failure) { ReportRunFailure("CSVファイル作成エラー", failure); });
}

}  // namespace velmori
