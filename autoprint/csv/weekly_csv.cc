// The weekly CSV file of one daily page: for each item the value each of
// the seven days that end yesterday stands for (chosen by its 種別), and
// the week's total, average, maximum and minimum of those days.

#include <optional>
#include <string>
#include <vector>

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/exporters.h"
#include "autoprint/csv/grid_csv.h"
#include "autoprint/csv/text_grid.h"
#include "autoprint/report_page.h"
#include "autoprint/week_rows.h"
#include "autoprint/week_values.h"
#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/log/notice.h"
#include "core/values/value_text.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

constexpr char kWeeklyFailure[] = "週報データCSV出力エラー";

// A summary longer than this does not fit the sheet's cell and is left out
// of the file as it is of the printed week.
constexpr size_t kMaxSummaryLength = 12;

std::string SummaryCell(double quantity, const db::Value& flag, const PageItem& item) {
  if (flag.IsNull() || flag.AsInteger() == 0) return "";
  std::string text = FormatValueText(quantity, item.Pattern());
  return text.size() <= kMaxSummaryLength ? text : "";
}

struct WeeklySheet {
  std::string title;
  TextGrid grid;
};

WeeklySheet BuildWeeklySheet(AutoprintRun& run, int16_t page, DateTime now) {
  db::Database& data_db = OpenedDatabase(run.data, "data");
  const int days = run.report.row_count;
  const DateTime today = DateOnly(now);
  WeeklySheet sheet{"", TextGrid(days + 8, kGridColumns)};
  TextGrid& grid = sheet.grid;

  // Day i (from 1) is today - 8 + i: the last day is yesterday.
  std::vector<std::string> keys;
  for (int i = 1; i <= days; ++i) {
    const DateTime day = AddDays(today, i - 8);
    grid.SetCell(3 + i, 0, FormatDateTime(day, "d(aaa)"));
    keys.push_back(FormatDateTime(day, "yyyy/m/d"));
  }
  grid.SetCell(3, 0, "日(曜)");
  const char* summary_labels[4] = {"合計", "平均", "最大", "最小"};
  for (int s = 0; s < 4; ++s) grid.SetCell(days + 4 + s, 0, summary_labels[s]);

  sheet.title = RunPageTitle(run, tbl::kDailyTitles, page);
  HeadingLookups& headings = RunHeadings(run);
  const std::vector<PageItem>& items = RunPageItems(run, page);
  WeekRows week_rows(data_db, run.report.data_table, keys, items);

  for (const PageItem& item : items) {
    const std::optional<int> placed = PlacedColumn(run, item, page);
    if (!placed) continue;
    const int column = *placed;
    FillGridHeadings(grid, column, item, headings);
    WeekStats week;
    for (int i = 1; i <= days; ++i) {
      const std::string value = week_rows.DayValue(item, keys[i - 1]);
      if (value == "*" || value.empty()) continue;
      grid.SetCell(3 + i, column, value);  // as stored, never regrouped
      week.Add(ToDouble(value));
    }
    if (week.count == 0) continue;
    grid.SetCell(days + 4, column, SummaryCell(week.sum, item.flags[0], item));
    grid.SetCell(days + 5, column, SummaryCell(week.sum / week.count, item.flags[1], item));
    grid.SetCell(days + 6, column, SummaryCell(week.max, item.flags[2], item));
    grid.SetCell(days + 7, column, SummaryCell(week.min, item.flags[3], item));
  }
  return sheet;
}

}  // namespace

void ExportWeeklyCsv(AutoprintRun& run, const std::string& path, int16_t page, DateTime now) {
  std::optional<WeeklySheet> sheet;
  ContainFailure(
      run, [&] { sheet.emplace(BuildWeeklySheet(run, page, now)); },
      [](const Failure& failure) {
        ShowBatchNotice(std::string(kWeeklyFailure) + "！ " + FailureDetail(failure));
      });
  if (!sheet) return;
  WriteGridCsv(run, path, sheet->title, sheet->grid, kWeeklyFailure);
}

}  // namespace velmori
