// Half-hour and five-minute sheets: 24 slots a sheet, the slots of the
// report date's day from 00:00 to the last slot before the next midnight
// (a slot is named by its end), and the day's totals on the last sheet.

#include <optional>
#include <string>
#include <vector>

#include "autoprint/interval_day.h"
#include "autoprint/line_cells.h"
#include "autoprint/report_page.h"
#include "autoprint/sheets/report_sheets.h"
#include "autoprint/sheets/sheet_frame.h"
#include "core/databases/schema_names.h"
#include "core/tags/tag_fields.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

constexpr int kRowsPerSheet = 24;

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "hh:nn" of a slot end, minutes after midnight.
std::string SlotLabel(int minutes) {
  return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

class IntervalContent : public SheetContent {
 public:
  IntervalContent(const AutoprintRun& run, DateTime report_date, int slot_minutes)
      : run_(run), day_(DateOnly(report_date)), step_(slot_minutes) {}

  int sheets() const { return 1440 / (kRowsPerSheet * step_); }

  void PrintRowLabels(SheetCanvas& canvas, int sheet) override {
    for (int r = 1; r <= kRowsPerSheet; ++r) {
      PassOn(canvas.engine.CoPrintDataField("LABEL" + std::to_string(r),
                                            SlotLabel(SlotEnd(sheet, r))));
    }
  }

  void StartPage(const std::vector<PageItem>& items) override {
    day_slots_.emplace(OpenedDatabase(run_.data, "data"), run_.report.data_table, day_, items);
  }

  void PrintItemCells(SheetCanvas& canvas, int sheet, const PageItem& item, int column) override {
    const int64_t tag = item.TagId();
    const std::string c = std::to_string(column);
    for (int r = 1; r <= kRowsPerSheet; ++r) {
      const db::Value& value = day_slots_->Slot(tag, SlotEnd(sheet, r));
      if (value.IsNull()) continue;
      PassOn(canvas.engine.CoPrintDataField("DATA" + c + "_" + std::to_string(r),
                                            ValueText(value.AsDouble(), item)));
    }
    if (sheet != sheets() - 1) return;

    // The day's totals over its slots; the aggregates leave Null slots out
    // and are Null themselves for a day without a value.
    const DayAggregates& totals = day_slots_->Totals(tag);
    const char* fields[4] = {"TOTAL_", "AVE_", "MAX_", "MIN_"};
    for (int s = 0; s < 4; ++s) {
      if (totals[s].IsNull()) continue;
      PassOn(canvas.engine.CoPrintDataField(
          fields[s] + c,
          ComputedValueText(totals[s].AsDouble(), item, run_.settings.digit_grouping)));
    }
  }

 private:
  // Minutes after midnight at which the slot of row r of a sheet ends.
  int SlotEnd(int sheet, int r) const { return (sheet * kRowsPerSheet + r - 1) * step_; }

  // A value cell shows the plain number unless it is an operating time or
  // digit grouping asks for the item's pattern; the totals always take the
  // pattern.
  std::string ValueText(double v, const PageItem& item) const {
    const bool grouping = run_.settings.digit_grouping;
    if (item.KindIs(kRunTimeTag) || grouping) return ComputedValueText(v, item, grouping);
    return GeneralNumber(v);
  }

  const AutoprintRun& run_;
  DateTime day_;  // midnight of the report date
  int step_;
  std::optional<IntervalDay> day_slots_;  // of the page being printed
};

}  // namespace

void PrintIntervalSheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                         DateTime report_date, int slot_minutes) {
  IntervalContent content(run, report_date, slot_minutes);
  const SheetJob job = {"DFmt",
                        slot_minutes == 30 ? "30分報" : "5分報",
                        tbl::kDailyPrintList,
                        tbl::kDailyTitles,
                        ReportKind::kDaily,
                        content.sheets()};
  SheetFrame frame(engine, metrics, run, job, report_date);
  frame.Run(content);
}

}  // namespace velmori
