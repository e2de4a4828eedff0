// Daily, monthly and yearly sheets: one row per hour, day or month of the
// period, filled from the item's stored row of the period.

#include <memory>
#include <string>

#include "autoprint/csv_names.h"
#include "autoprint/sheets/period_cells.h"
#include "autoprint/sheets/report_sheets.h"
#include "autoprint/sheets/sheet_frame.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "platform/base/error.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

struct PeriodKind {
  SheetJob job;
  const char* key_pattern;  // the DATE key of the period's rows
};

PeriodKind KindOf(ReportKind report_kind) {
  using enum ReportKind;
  switch (report_kind) {
    case kDaily:
      return {{"DFmt", "日報", tbl::kDailyPrintList, tbl::kDailyTitles, kDaily, 1}, "yyyy/m/d"};
    case kMonthly:
      return {{"MFmt", "月報", tbl::kMonthlyPrintList, tbl::kMonthlyTitles, kMonthly, 1}, "yyyy/m"};
    case kYearly:
      return {{"YFmt", "年報", tbl::kYearlyPrintList, tbl::kYearlyTitles, kYearly, 1}, "yyyy"};
  }
  throw Failure(err::kInvalidProcedureCall, ProgramName(),
                "no report kind " + std::to_string(static_cast<int>(report_kind)));
}

class PeriodContent : public SheetContent {
 public:
  PeriodContent(const AutoprintRun& run, db::Recordset& period_rows)
      : run_(run), period_rows_(period_rows) {}

  // Row r is column r of the period, whose first column is the hour, day
  // or month the period starts with; the labels wrap to 1.
  void PrintRowLabels(SheetCanvas& canvas, int /*sheet*/) override {
    const CurrentReport& report = run_.report;
    int v = report.first_row_label;
    for (int r = 1; r <= report.row_count; ++r) {
      PassOn(canvas.engine.CoPrintDataField("LABEL" + std::to_string(r),
                                            PeriodRowLabel(report.kind, v)));
      if (++v > report.row_count) v = 1;
    }
  }

  // An item whose tag has no row of the period gets its headings only.
  void PrintItemCells(SheetCanvas& canvas, int /*sheet*/, const PageItem& item,
                      int column) override {
    period_rows_.FindFirst(col::kTagId, db::Value(item.TagId()));
    if (period_rows_.NoMatch()) return;
    PrintPeriodCells(canvas, ReadPeriodCells(period_rows_, run_.report.row_count), item, column,
                     run_.settings.digit_grouping);
  }

 private:
  const AutoprintRun& run_;
  db::Recordset& period_rows_;
};

}  // namespace

void PrintPeriodSheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                       DateTime report_date) {
  const PeriodKind kind = KindOf(run.report.kind);
  SheetFrame frame(engine, metrics, run, kind.job, report_date);
  frame.SetUpPaper();
  // The rows of the period, read once for all pages and the CSV files.
  db::Recordset& period_rows =
      RunPeriodRows(run, run.report.data_table, FormatDateTime(report_date, kind.key_pattern));
  if (!frame.StartEngine()) return;
  PeriodContent content(run, period_rows);
  frame.PrintPages(content);
}

}  // namespace velmori
