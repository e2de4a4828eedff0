#ifndef VELMORI_AUTOPRINT_CSV_TEXT_H_
#define VELMORI_AUTOPRINT_CSV_TEXT_H_

// Cell texts of the report CSV files. The files have always been read by
// simple spreadsheet macros that split lines at every ",", so numbers are
// never escaped beyond what the cell rules give them. Free texts (titles,
// heading and unit names, labels) are the one thing a user types, and a
// comma or quote there would shift every column behind it; those alone
// are quoted, and only when they need it.

#include <string>
#include <string_view>

namespace velmori {

// A free text as one CSV cell: unchanged, or in double quotes with inner
// quotes doubled when it holds a comma, a double quote, a CR or an LF.
std::string CsvText(std::string_view text);

// A text in double quotes with inner quotes doubled, whatever it holds.
// Every enclosed cell goes through it: a value's pattern may show a quote
// (an inch mark behind the number), and a lone one would end the cell
// early and shift the columns behind it.
std::string CsvQuoted(std::string_view text);

// The cells of one line, each followed by ",".
class CsvLine {
 public:
  // Appends a cell already in its final form.
  void Add(std::string_view cell) {
    text_ += cell;
    text_ += ',';
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_TEXT_H_
