/*
 * Holds a rows-by-cols table of strings in one flat vector, row after row. Every read and write
 * goes through Index, which checks the cell and works out its place.
 */
#include "autoprint/csv/text_grid.h"

#include "core/log/error_log.h"
#include "platform/base/error.h"

namespace velmori {

TextGrid::TextGrid(int rows, int cols) : rows_(rows), cols_(cols) {
  if (rows < 0 || cols < 0) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "a grid of " + std::to_string(rows) + " by " + std::to_string(cols) + " cells");
  }
  // The product is taken in size_t, so two large int sizes cannot overflow int; a size of zero in
  // either direction leaves no cells at all.
  cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
}

size_t TextGrid::Index(int row, int col) const {
  // Both bounds are checked against the sizes the constructor kept, so a cell in a zero-sized grid
  // is always out of range.
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
    throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                  "no grid cell at row " + std::to_string(row) + ", column " + std::to_string(col));
  }
  // For example, in a grid 16 columns wide, row 2, column 5 is element 2 * 16 + 5 = 37.
  return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
}

const std::string& TextGrid::Cell(int row, int col) const { return cells_[Index(row, col)]; }

void TextGrid::SetCell(int row, int col, std::string text) {
  cells_[Index(row, col)] = std::move(text);
}

}  // namespace velmori
