#include "platform/db/odbc_column.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmori::odbc {

static_assert(kNullDataIndicator == SQL_NULL_DATA);
static_assert(kNoTotalIndicator == SQL_NO_TOTAL);

namespace {

bool IsIntegerType(int type) {
  return type == SQL_BIT || type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER ||
         type == SQL_BIGINT;
}

bool IsDecimalType(int type) {
  return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_DECIMAL ||
         type == SQL_NUMERIC;
}

db::Value ReadText(ColumnData& data, size_t piece_size) {
  std::string text;
  std::vector<char> chunk(piece_size);
  const size_t room = piece_size - 1;
  for (;;) {
    const TextPiece piece = data.NextText(chunk);
    if (piece.result == TextPiece::Result::kNoData) break;
    const int64_t indicator = piece.indicator;
    if (indicator == kNullDataIndicator) return db::Value();
    const bool truncated =
        piece.result == TextPiece::Result::kSuccessWithInfo &&
        (indicator == kNoTotalIndicator || indicator > static_cast<int64_t>(room));
    if (truncated) {
      text.append(chunk.data(), room);
      continue;
    }
    // The last piece: its length, or without one (no total, or a driver's
    // indicator that is no length) up to the terminating NUL.
    const size_t held = indicator >= 0
                            ? static_cast<size_t>(indicator)
                            : std::find(chunk.begin(), chunk.begin() + room, '\0') - chunk.begin();
    text.append(chunk.data(), std::min(held, room));
    break;
  }
  return db::Value(std::move(text));
}

}  // namespace

db::Value ReadColumn(int sql_type, ColumnData& data, size_t piece_size) {
  if (IsIntegerType(sql_type)) {
    const std::optional<int64_t> v = data.Integer();
    return v ? db::Value(*v) : db::Value();
  }
  if (IsDecimalType(sql_type)) {
    const std::optional<double> v = data.Decimal();
    return v ? db::Value(*v) : db::Value();
  }
  return ReadText(data, piece_size);
}

}  // namespace velmori::odbc
