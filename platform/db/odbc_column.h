#ifndef VELMORI_PLATFORM_DB_ODBC_COLUMN_H_
#define VELMORI_PLATFORM_DB_ODBC_COLUMN_H_

// Reading one column of a fetched row into a value. The column's SQL type
// decides whether the driver is asked for a whole number, a double or text,
// and text comes in pieces. Kept apart from the statement so that whatever
// a driver may hand out can be tried without one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/db/db_value.h"

namespace velmori::odbc {

// The two values of a length indicator that are no length: the column is
// Null (SQL_NULL_DATA), or the driver does not know how much is left
// (SQL_NO_TOTAL).
inline constexpr int64_t kNullDataIndicator = -1;
inline constexpr int64_t kNoTotalIndicator = -4;

// What one request for a piece of text gave, as SQLGetData reports it.
struct TextPiece {
  enum class Result { kSuccess, kSuccessWithInfo, kNoData };
  Result result = Result::kNoData;
  // The bytes of the value that were left before this piece, without the
  // terminating NUL, or one of the indicators above.
  int64_t indicator = 0;
};

// The driver's side of one column of the current row. A failure the driver
// reports is thrown by the implementation as a Failure and passes through.
class ColumnData {
 public:
  virtual ~ColumnData() = default;
  // The column as a whole number or a double; nullopt when it is Null.
  virtual std::optional<int64_t> Integer() = 0;
  virtual std::optional<double> Decimal() = 0;
  // The next piece of the column as text, written into `buffer` as far as
  // it fits with its terminating NUL.
  virtual TextPiece NextText(std::span<char> buffer) = 0;
};

// Drivers hand long texts out piece by piece; this is the size of a piece.
inline constexpr size_t kTextPieceSize = 1024;

// The column, of SQL type `sql_type`, as a value: Null, an integer for the
// whole-number types, a double for the other numeric types, and text, as
// the driver renders it, for everything else. `piece_size` is at least 2:
// one byte of text and the terminating NUL.
db::Value ReadColumn(int sql_type, ColumnData& data, size_t piece_size = kTextPieceSize);

}  // namespace velmori::odbc

#endif  // VELMORI_PLATFORM_DB_ODBC_COLUMN_H_
