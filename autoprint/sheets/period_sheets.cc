// Daily, monthly and yearly sheets: one row per hour, day or month of the
// period, filled from the item's stored row of the period.

#include <memory>
#include <string>

#include "autoprint/sheets/period_cells.h"
#include "autoprint/sheets/report_sheets.h"
#include "autoprint/sheets/sheet_frame.h"
#include "core/error_log.h"
#include "platform/error.h"
#include "platform/format.h"

namespace velmori {
namespace {

struct PeriodKind {
  SheetJob job;
  const char* key_pattern;  // the DATE key of the period's rows
};

PeriodKind KindOf(int16_t report_kind) {
  switch (report_kind) {
    case 1:
      return {{"DFmt", "日報", "日報出力ページ", "日報ページタイトル", 1, 1}, "yyyy/m/d"};
    case 2:
      return {{"MFmt", "月報", "月報出力ページ", "月報ページタイトル", 2, 1}, "yyyy/m"};
    case 3:
      return {{"YFmt", "年報", "年報出力ページ", "年報ページタイトル", 3, 1}, "yyyy"};
  }
  throw Failure(err::kInvalidProcedureCall, ProgramName(),
                "no report kind " + std::to_string(report_kind));
}

// "08:00" for the hours of a day, "8" for days and months.
std::string RowLabel(int16_t report_kind, int v) {
  if (report_kind != 1) return std::to_string(v);
  return (v < 10 ? "0" : "") + std::to_string(v) + ":00";
}

class PeriodContent : public SheetContent {
 public:
  PeriodContent(const AutoprintRun& run, db::Recordset& period_rows)
      : run_(run), period_rows_(period_rows) {}

  // Row r is column r of the period, whose first column is the hour, day
  // or month the period starts with; the labels wrap to 1.
  void PrintRowLabels(SheetCanvas& canvas, int /*sheet*/) override {
    const CurrentReport& report = run_.report;
    int v = report.FirstRowLabel;
    for (int r = 1; r <= report.RowCount; ++r) {
      canvas.engine.CoPrintDataField("LABEL" + std::to_string(r),
                                     RowLabel(report.ReportKind, v));
      if (++v > report.RowCount) v = 1;
    }
  }

  // An item whose tag has no row of the period gets its headings only.
  void PrintItemCells(SheetCanvas& canvas, int /*sheet*/, const PageItem& item,
                      int column) override {
    period_rows_.FindFirst("TAG_ID = " + std::to_string(item.TagId()));
    if (period_rows_.NoMatch()) return;
    PrintPeriodCells(canvas, ReadPeriodCells(period_rows_, run_.report.RowCount), item, column,
                     run_.settings.digit_grouping);
  }

 private:
  const AutoprintRun& run_;
  db::Recordset& period_rows_;
};

}  // namespace

void PrintPeriodSheets(PrintEngine& engine, LayoutMetrics& metrics, const AutoprintRun& run,
                       DateTime report_date) {
  const PeriodKind kind = KindOf(run.report.ReportKind);
  db::Database& data_db = OpenedDatabase(run.DataDb, "data");
  SheetFrame frame(engine, metrics, run, kind.job, report_date);
  frame.SetUpPaper();
  // The rows of the period, read once for all pages.
  auto period_rows = data_db.OpenRecordset("SELECT * FROM " + run.report.DataTableName +
                                               " WHERE DATE = '" +
                                               FormatDateTime(report_date, kind.key_pattern) + "'",
                                           db::RecordsetType::kSnapshot);
  if (!frame.StartEngine()) return;
  PeriodContent content(run, *period_rows);
  frame.PrintPages(content);
}

}  // namespace velmori
