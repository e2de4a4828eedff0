#ifndef VELMORI_AUTOPRINT_CSV_TEXT_GRID_H_
#define VELMORI_AUTOPRINT_CSV_TEXT_GRID_H_

// A table of text cells in which a grid-built CSV file is laid out before
// it is written: a builder places cells in any order (items by their
// number, labels first), the writer then walks it row by row.

#include <string>
#include <vector>

namespace velmori {

class TextGrid {
 public:
  // `rows` by `cols` empty cells. A negative size is a Failure
  // (err::kInvalidProcedureCall).
  TextGrid(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // A cell outside the grid is a Failure (err::kSubscriptOutOfRange).
  const std::string& Cell(int row, int col) const;
  void SetCell(int row, int col, std::string text);

 private:
  size_t Index(int row, int col) const;

  int rows_;
  int cols_;
  std::vector<std::string> cells_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_TEXT_GRID_H_
