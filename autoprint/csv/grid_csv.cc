/*
 * Turns a TextGrid into the lines of a grid-built CSV file and saves them. GridCsvLines puts the
 * title and period line first, then one CsvLine per grid row, with each cell quoted by where it
 * sits and by digit grouping. WriteGridCsv feeds those lines to a CsvFile inside ContainFailure,
 * so a failure marks the run as failed and is logged instead of thrown.
 */
#include "autoprint/csv/grid_csv.h"

#include "autoprint/csv/contain_failure.h"
#include "autoprint/csv/csv_file.h"
#include "autoprint/csv_text.h"
#include "core/log/error_log.h"

namespace velmori {
namespace {

// Headings and labels are free text; the builders' values are numbers.
bool IsTextCell(int row, int col) { return row < kGridHeadingRows || col == 0; }

// With grouping on, every cell is enclosed, numbers and empty cells too. With it off, only the
// headings and labels go through CsvText, and the builders' numbers are written as they stand.
std::string GridCell(const std::string& text, bool free_text, bool digit_grouping) {
  if (digit_grouping) return CsvQuoted(text);
  return free_text ? CsvText(text) : text;
}

}  // namespace

void FillGridHeadings(TextGrid& grid, int column, const PageItem& item, HeadingLookups& headings) {
  for (int level = 0; level < kGridHeadingRows; ++level) {
    grid.SetCell(level, column, headings.Name(level, item.heading[level]));
  }
}

std::vector<std::string> GridCsvLines(std::string_view title, std::string_view period,
                                      const TextGrid& grid, bool digit_grouping) {
  std::vector<std::string> lines = {CsvText(title), CsvText(period)};
  for (int row = 0; row < grid.rows(); ++row) {
    CsvLine line;
    for (int col = 0; col < grid.cols(); ++col) {
      line.Add(GridCell(grid.Cell(row, col), IsTextCell(row, col), digit_grouping));
    }
    lines.push_back(line.text());
  }
  return lines;
}

void WriteGridCsv(AutoprintRun& run, const std::string& path, std::string_view title,
                  const TextGrid& grid, std::string_view failure_message) {
  ContainFailure(
      run,
      [&] {
        CsvFile file;
        for (const std::string& line :
             GridCsvLines(title, run.report.period_title, grid, run.settings.digit_grouping)) {
          file.AddLine(line);
        }
        // Save runs only after every line is built, so a failure while building leaves no file.
        file.Save(path);
      },
      [&](const Failure& failure) { ReportRunFailure(failure_message, failure); });
}

}  // namespace velmori
