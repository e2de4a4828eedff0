/*
 * Builds the demonstration's closing text from the installation's folders and databases.
 * DemoSummary lists the PDF and CSV folders and counts the raw minute files, the rows of each
 * aggregate table and the lines of the error log. It then prints each tag's noon slot and day
 * summaries for one day from the daily table. Every table line goes through Line and PadToColumns,
 * which measure UTF-8 text in terminal columns with Columns and ColumnsOf, so that Japanese
 * headings line up. Both databases are opened at the start and closed before the text is returned.
 */
#include "tools/demo_setup/demo_summary.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "platform/base/cp932.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// Terminal columns of one code point: two for the wide scripts (kana,
// kanji, full-width forms), one for the rest, half-width kana included.
size_t ColumnsOf(char32_t c) {
  // Half-width kana count one column even though they sit in the full-width forms block, between
  // FF00–FF60 and FFE0–FFE6.
  if (c >= 0xFF61 && c <= 0xFF9F) return 1;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6)) {
    return 2;
  }
  return 1;
}

size_t Columns(const std::string& utf8) {
  size_t columns = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and its mask keeps the payload bits. For example, 名
    // is E5 90 8D: n is 3, 0x3F >> 2 keeps 0x5, and two 6-bit steps give U+540D, which lies in
    // 2E80–A4CF and counts two columns.
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    // The bound stops at the string's end when a sequence is cut short; i then passes the size and
    // the loop ends.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    columns += ColumnsOf(c);
    i += n;
  }
  return columns;
}

int64_t CountRows(db::Database& db, const std::string& table) {
  // The table name is joined into the SQL text as given; only tbl constants are passed here.
  auto rows = db.OpenRecordset("SELECT COUNT(*) AS N FROM " + table, db::RecordsetType::kSnapshot);
  rows->MoveFirst();
  return rows->Field("N").AsInteger();
}

// The error_code form turns a missing or unreadable folder into an empty list instead of a throw.
// Sorting keeps the listing in name order.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A NULL cell prints as an empty cell.
std::string Text(const db::Value& v) { return v.IsNull() ? "" : v.AsText(); }

// Each row starts with one blank, and there is one blank before every cell. Cells from index
// left_cells on are right-aligned. For example, with left_cells 1, a count of "42" in 7 columns
// becomes five blanks and then 42. A width of 0 leaves the last cell as it is.
std::string Line(const std::vector<std::pair<std::string, size_t>>& cells, size_t left_cells) {
  std::string line = " ";
  for (size_t i = 0; i < cells.size(); ++i) {
    line += " " + PadToColumns(cells[i].first, cells[i].second, i >= left_cells);
  }
  return line + "\n";
}

}  // namespace

std::string PadToColumns(const std::string& text, size_t width, bool right_aligned) {
  const size_t used = Columns(text);
  // Text at or over the width comes back whole and uncut, so a long cell pushes the later columns
  // to the right.
  if (used >= width) return text;
  const std::string blanks(width - used, ' ');
  return right_aligned ? blanks + text : text + blanks;
}

std::string DemoSummary(const fs::path& install, const fs::path& pdf_folder,
                        const fs::path& csv_folder, DateTime day) {
  std::ostringstream out;
  const DatabasePlaces places = DatabasePlacesOf(install);
  auto master = places.master.Open(kMasterSchema);
  auto data = places.data.Open(kDataSchema);

  const std::vector<std::string> pdfs = FileNames(pdf_folder);
  const std::vector<std::string> csvs = FileNames(csv_folder);
  out << "Report sheets (PDF): " << pdf_folder.string() << "\n";
  for (const std::string& name : pdfs) out << "    " << name << "\n";
  out << "CSV files:           " << csv_folder.string() << "\n";
  std::set<std::string> kinds;
  for (const std::string& name : csvs) {
    // Names are grouped by their part up to and including the first underscore, with an ellipsis
    // added. All names without an underscore fall into one group, and the set removes duplicates
    // and sorts the groups.
    const size_t underscore = name.find('_');
    kinds.insert(underscore == std::string::npos ? "(daily, monthly, yearly)"
                                                 : name.substr(0, underscore + 1) + "…");
  }
  out << "    " << csvs.size() << " files:";
  for (const std::string& k : kinds) out << " " << k;
  out << "\n\n";

  const std::vector<std::string> raw = FileNames(install / install::kRawDataFolder);
  std::string log_text;
  for (const std::string& name : FileNames(install / install::kLogFolder)) {
    std::ifstream in(install / install::kLogFolder / name, std::ios::binary);
    // The log files are read as bytes and converted from CP932 before they are joined. The line
    // count is the number of newlines, so a last line that has no newline is not counted.
    log_text += Cp932ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  const auto log_lines = std::count(log_text.begin(), log_text.end(), '\n');

  out << "What was made:\n";
  const std::vector<std::pair<std::string, std::string>> tables = {
      {tbl::kFiveMinutes, "5-minute values"},
      {tbl::kThirtyMinutes, "30-minute values"},
      {tbl::kDays, "days of hourly values"},
      {tbl::kMonths, "months of daily values"},
      {tbl::kYears, "years of monthly values"}};
  out << Line(
      {{install::kRawDataFolder, 12}, {std::to_string(raw.size()), 7}, {"raw minute files", 0}}, 1);
  for (const auto& [table, what] : tables) {
    out << Line({{table, 12}, {std::to_string(CountRows(*data, table)), 7}, {"rows: " + what, 0}},
                1);
  }
  out << Line({{"PDF", 12}, {std::to_string(pdfs.size()), 7}, {"report sheets", 0}}, 1);
  out << Line({{"CSV", 12}, {std::to_string(csvs.size()), 7}, {"CSV files", 0}}, 1);
  out << Line(
      {{install::kLogFolder, 12}, {std::to_string(log_lines), 7}, {"lines in the error log", 0}},
      1);
  if (log_lines > 0) {
    std::istringstream lines(log_text);
    int shown = 0;
    // At most six log lines are shown. The carriage return of a CRLF line is stripped so the
    // indent stays clean.
    for (std::string line; std::getline(lines, line) && shown < 6; ++shown) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << "      " << line << "\n";
    }
  }

  // The date has no leading zeros, for example 2024/4/1. This same text is the date parameter of
  // the daily-table query below.
  const std::string key = FormatDateTime(day, "yyyy/m/d");
  out << "\nThe daily table for " << key << " (the hour to 12:00 and the day):\n";
  // The widths pair with the cells by index. In the row lambda the first two cells (TAG, 名称) are
  // left-aligned and the rest right-aligned, so 合計 (4 columns) gets six blanks in front of it.
  const std::vector<size_t> widths = {10, 20, 9, 10, 9, 9, 9};
  auto row = [&](std::vector<std::string> cells) {
    std::vector<std::pair<std::string, size_t>> c;
    for (size_t i = 0; i < cells.size(); ++i) c.push_back({cells[i], widths[i]});
    return Line(c, 2);
  };
  out << row({"TAG", "名称", "12:00", "合計", "平均", "最大", "最小"});
  auto tags =
      master->OpenRecordset("SELECT " + JoinedNames({col::kTagId, col::kTag, col::kTagName}, ", ") +
                                " FROM " + tbl::kTagMaster + " ORDER BY " + col::kTag,
                            db::RecordsetType::kSnapshot);
  // The noon hour's slot and the day's summaries of a tag.
  const std::string noon = std::string(col::kSlotPrefix) + "12";
  // These pointers include noon's buffer, so noon must stay alive while cell_names and cells_sql
  // are used.
  const std::initializer_list<const char*> cell_names = {noon.c_str(), col::kTotal, col::kAverage,
                                                         col::kMaximum, col::kMinimum};
  const std::string cells_sql = "SELECT " + JoinedNames(cell_names, ", ") + " FROM " + tbl::kDays +
                                " WHERE " + col::kTagId + " = ? AND " + col::kDate + " = ?";
  // The count check keeps MoveFirst off an empty recordset. A tag that has no daily row still gets
  // a line, with only its TAG and name.
  if (tags->RecordCount() > 0) {
    for (tags->MoveFirst(); !tags->Eof(); tags->MoveNext()) {
      auto cells = data->OpenRecordset(cells_sql, db::RecordsetType::kSnapshot,
                                       {tags->Field(col::kTagId), key});
      std::vector<std::string> line = {Text(tags->Field(col::kTag)),
                                       Text(tags->Field(col::kTagName))};
      if (cells->RecordCount() > 0) {
        cells->MoveFirst();
        for (const char* f : cell_names) {
          line.push_back(Text(cells->Field(f)));
        }
      }
      out << row(line);
    }
  }
  data->Close();
  master->Close();
  return out.str();
}

}  // namespace velmori
