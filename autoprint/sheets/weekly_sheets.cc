// Weekly sheets: one row per day of the week that ends on the report
// date, each the stored value the item's 種別 chooses, and the week's
// statistics of the days that have a value.

#include <optional>
#include <string>
#include <vector>

#include "autoprint/line_cells.h"
#include "autoprint/sheets/report_sheets.h"
#include "autoprint/sheets/sheet_frame.h"
#include "autoprint/week_rows.h"
#include "autoprint/week_values.h"
#include "core/databases/schema_names.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

constexpr SheetJob kWeeklyJob = {
    "WFmt", "週報", tbl::kDailyPrintList, tbl::kDailyTitles, ReportKind::kDaily, 1};

bool FlagOn(const db::Value& flag) { return !flag.IsNull() && flag.AsInteger() != 0; }

class WeeklyContent : public SheetContent {
 public:
  WeeklyContent(const AutoprintRun& run, DateTime report_date)
      : run_(run), report_day_(DateOnly(report_date)) {}

  // "5(金)": day of the month and weekday, the report date last.
  void PrintRowLabels(SheetCanvas& canvas, int /*sheet*/) override {
    for (int i = 1; i <= run_.report.row_count; ++i) {
      PassOn(canvas.engine.CoPrintDataField("LABEL" + std::to_string(i),
                                            FormatDateTime(Day(i), "d(aaa)")));
    }
  }

  void StartPage(const std::vector<PageItem>& items) override {
    std::vector<std::string> keys;
    for (int i = 1; i <= run_.report.row_count; ++i) keys.push_back(DayKey(i));
    week_rows_.emplace(OpenedDatabase(run_.data, "data"), run_.report.data_table, keys, items);
  }

  void PrintItemCells(SheetCanvas& canvas, int /*sheet*/, const PageItem& item,
                      int column) override {
    const bool grouping = run_.settings.digit_grouping;
    const std::string c = std::to_string(column);
    WeekStats week;
    for (int i = 1; i <= run_.report.row_count; ++i) {
      const std::string value = week_rows_->DayValue(item, DayKey(i));
      // An invalid or missing day is neither shown nor counted.
      if (value.empty() || value == "*") continue;
      PassOn(canvas.engine.CoPrintDataField("DATA" + c + "_" + std::to_string(i),
                                            StoredValueText(value, item, grouping)));
      week.Add(ToDouble(value));
    }

    // Printed at full length: the field is made wide enough for them.
    const char* fields[4] = {"TOTAL_", "AVE_", "MAX_", "MIN_"};
    const double stats[4] = {week.sum, week.count ? week.sum / week.count : 0, week.max, week.min};
    for (int s = 0; s < 4; ++s) {
      std::string text;
      if (week.count != 0 && FlagOn(item.flags[s])) {
        text = ComputedValueText(stats[s], item, grouping);
      }
      PassOn(canvas.engine.CoPrintDataField(fields[s] + c, text));
    }
  }

 private:
  // Day row i is the report date less 7 days plus i: row 7 is the report
  // date itself.
  DateTime Day(int i) const { return AddDays(report_day_, i - 7); }
  std::string DayKey(int i) const { return FormatDateTime(Day(i), "yyyy/m/d"); }

  const AutoprintRun& run_;
  DateTime report_day_;
  std::optional<WeekRows> week_rows_;  // of the page being printed
};

}  // namespace

void PrintWeeklySheets(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                       DateTime report_date) {
  SheetFrame frame(engine, metrics, run, kWeeklyJob, report_date);
  WeeklyContent content(run, report_date);
  frame.Run(content);
}

}  // namespace velmori
