// The five-minute CSV file of one daily page taken from yesterday's raw
// minute file, for installations that keep no five-minute table: 288
// slots from 00:00 to 23:55, each the reading at the slot's end minute,
// counters as their increase over the five minutes.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/exporters.h"
#include "autoprint/csv/grid_csv.h"
#include "autoprint/csv/raw_slot.h"
#include "autoprint/csv/text_grid.h"
#include "autoprint/report_page.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/values/value_text.h"
#include "platform/process/program_folder.h"

namespace velmori {
namespace {

constexpr char kRawFailure[] = "5分データCSVファイル作成エラー";
constexpr int16_t kSlotsPerDay = 288;
constexpr int kSlotMinutes = 5;

struct RawSheet {
  std::string title;
  TextGrid grid;
};

// One item of the page with what its column needs of its M_TAG row.
struct RawColumn {
  int column = 0;
  bool has_records = false;  // a tag row with a name to look for
  std::string name;
  std::string key;  // the name as the raw file holds it
  bool counter = false;
  double pulse_max = 0;
  double factor = 0;
  std::string pattern;
  std::optional<double> previous_day;  // the 23:55 reading of the day before
};

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The labels of the layout: "時:分" over the slot labels 00:00 to 23:55.
TextGrid LayOutGrid(int slots) {
  TextGrid grid(slots + kGridHeadingRows, kGridColumns);
  grid.SetCell(3, 0, "時:分");
  for (int l = 0; l < slots; ++l) {
    const int minute = l * kSlotMinutes;
    grid.SetCell(kGridHeadingRows + l, 0, TwoDigits(minute / 60) + ":" + TwoDigits(minute % 60));
  }
  return grid;
}

RawColumn ColumnOf(TextGrid& grid, const PageItem& item, int column, db::Recordset& tags,
                   HeadingLookups& headings) {
  RawColumn c;
  c.column = column;
  FillGridHeadings(grid, c.column, item, headings);
  tags.FindFirst(col::kTagId, db::Value(item.TagId()));
  // An item whose tag is gone has nothing to show: its cells stay empty.
  if (tags.NoMatch()) return c;
  const db::Value name = tags.Field(col::kTag);
  c.has_records = !name.IsNull();
  c.name = name.AsText();
  c.key = RawNameKey(c.name);
  c.counter = tags.Field(col::kTagKind).AsInteger() == kPulseTag;
  if (c.counter) {
    c.pulse_max = tags.Field(col::kPulseMax).AsDouble();
    c.factor = tags.Field(col::kConversionFactor).AsDouble();
  }
  c.pattern = PatternOf(tags);
  return c;
}

// Writes the slots of one record of the column's tag. Records are applied
// in file order, so where a later record of the same tag has a reading it
// wins, and where it has none the earlier text stays.
void ApplyRecord(TextGrid& grid, RawColumn& c, const RawRecordView& record, int slots,
                 DateTime now) {
  for (int l = 0; l < slots; ++l) {
    const double current = record.Value(l * kSlotMinutes);
    if (current == kMissingValue) continue;
    double previous = kMissingValue;
    if (c.counter) {
      if (l > 0) {
        previous = record.Value((l - 1) * kSlotMinutes);
      } else {
        if (!c.previous_day) {
          c.previous_day = RawDataGetPrevDayValue(now, 1440 - kSlotMinutes, c.name);
        }
        previous = *c.previous_day;
      }
    }
    const double x = RawSlotValue(c.counter, current, previous, c.pulse_max, c.factor);
    try {
      grid.SetCell(kGridHeadingRows + l, c.column, FormatValueText(x, c.pattern));
    } catch (const Failure&) {
      // A reading that is no number (a damaged record) has no text; the
      // cell keeps what an earlier record gave it.
    }
  }
}

void FillRawFiveMinuteGrid(AutoprintRun& run, int16_t page, DateTime now,
                           const std::filesystem::path& raw_file, RawSheet& sheet) {
  db::Database& master = OpenedDatabase(run.master, "master");
  sheet.title = RunPageTitle(run, tbl::kDailyTitles, page);
  auto tags = master.OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  HeadingLookups& headings = RunHeadings(run);
  const std::vector<PageItem>& items = RunPageItems(run, page);

  std::vector<RawColumn> columns;
  for (const PageItem& item : items) {
    const std::optional<int> column = PlacedColumn(run, item, page);
    if (column) columns.push_back(ColumnOf(sheet.grid, item, *column, *tags, headings));
  }
  tags->Close();

  // One pass over the file serves every column of the page.
  const int slots = run.report.row_count;
  ForEachRawRecord(raw_file, [&](const RawRecordView& record) {
    for (RawColumn& c : columns) {
      if (c.has_records && RawNameMatchesTrimmed(record.NameField(), c.key)) {
        ApplyRecord(sheet.grid, c, record, slots, now);
      }
    }
    return true;
  });
}

}  // namespace

void ExportRawFiveMinuteCsv(AutoprintRun& run, const std::string& path, int16_t page,
                            DateTime now) {
  std::optional<RawSheet> sheet;
  ContainFailure(
      run,
      [&] {
        const auto raw_file = RawDataFilePath(ProgramFolder(), AddDays(DateOnly(now), -1));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(raw_file, ec)) return;  // no file, no log line
        run.report.row_count = kSlotsPerDay;
        run.report.page_query = tbl::kDailyLayoutPage;
        RawSheet built{"", LayOutGrid(run.report.row_count)};
        // A fill that fails writes no file: a sheet filled halfway would
        // read as a plant whose instruments stopped.
        FillRawFiveMinuteGrid(run, page, now, raw_file, built);
        sheet.emplace(std::move(built));
      },
      [](const Failure& failure) { ReportRunFailure(kRawFailure, failure); });
  if (!sheet) return;
  WriteGridCsv(run, path, sheet->title, sheet->grid, kRawFailure);
}

}  // namespace velmori
