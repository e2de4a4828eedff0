#include "autoprint/csv/line_csv.h"

#include "autoprint/csv_text.h"

namespace velmori {

void AddLineCsvHead(CsvFile& file, std::string_view title, std::string_view period,
                    std::string_view unit_label, const std::vector<PageItem>& items,
                    HeadingLookups& headings) {
  file.AddLine(CsvText(title));
  file.AddLine(CsvText(period));
  for (int level = 0; level < 4; ++level) {
    CsvLine line;
    // Only the unit line carries a label in the first column; the three heading lines above it
    // start with an empty cell.
    line.Add(level == 3 ? CsvText(unit_label) : "");
    for (const PageItem& item : items) line.Add(CsvText(headings.Name(level, item.heading[level])));
    file.AddLine(line.text());
  }
}

std::string LineCsvRow(std::string_view label, const std::vector<std::string>& cells) {
  CsvLine line;
  line.Add(CsvText(label));
  for (const std::string& cell : cells) line.Add(cell);
  return line.text();
}

}  // namespace velmori
