/*
 * Makes CSV cells: CsvText quotes only text that would split a line, and CsvQuoted always quotes.
 */
#include "autoprint/csv_text.h"

namespace velmori {

std::string CsvText(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  return CsvQuoted(text);
}

std::string CsvQuoted(std::string_view text) {
  std::string cell = "\"";
  for (char c : text) {
    // A quote inside the text is written twice, so a"b becomes "a""b".
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

}  // namespace velmori
