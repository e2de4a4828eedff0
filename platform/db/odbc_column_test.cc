// A column of a fetched row as a value, from what a driver hands out: the
// reading chosen by the column's type, and text put together from pieces.

#include "platform/db/odbc_column.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velmori::odbc {
namespace {

using Result = TextPiece::Result;

struct Piece {
  Result result;
  int64_t indicator;
  std::string bytes;  // what the driver writes, its NUL included
};

// Hands out what it was given, as a driver would through SQLGetData.
class ScriptedColumn final : public ColumnData {
 public:
  explicit ScriptedColumn(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}
  std::optional<int64_t> integer;
  std::optional<double> decimal;

  std::optional<int64_t> Integer() override { return integer; }
  std::optional<double> Decimal() override { return decimal; }
  TextPiece NextText(std::span<char> buffer) override {
    if (next_ == pieces_.size()) return {};
    const Piece& p = pieces_[next_++];
    std::copy_n(p.bytes.begin(), std::min(p.bytes.size(), buffer.size()), buffer.begin());
    return {p.result, p.indicator};
  }

 private:
  std::vector<Piece> pieces_;
  size_t next_ = 0;
};

TEST(OdbcColumnTest, TextIsPutTogetherFromThePiecesTheDriverHandsOut) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    db::Value expected;
  };
  // Pieces of 4 bytes: 3 of text and the NUL.
  const Case cases[] = {
      {"one_piece", {{Result::kSuccess, 2, "ab\0"s}}, "ab"},
      {"empty", {{Result::kSuccess, 0, "\0"s}}, ""},
      {"null", {{Result::kSuccess, kNullDataIndicator, ""}}, db::Value()},
      {"nothing_left", {}, ""},
      {"lengths",
       {{Result::kSuccessWithInfo, 7, "abc\0"s},
        {Result::kSuccessWithInfo, 4, "def\0"s},
        {Result::kSuccess, 1, "g\0"s}},
       "abcdefg"},
      {"no_total_then_length",
       {{Result::kSuccessWithInfo, kNoTotalIndicator, "abc\0"s}, {Result::kSuccess, 1, "d\0"s}},
       "abcd"},
      // Without a length the NUL tells where the text ends.
      {"no_total_to_the_end",
       {{Result::kSuccessWithInfo, kNoTotalIndicator, "abc\0"s},
        {Result::kSuccess, kNoTotalIndicator, "d\0"s}},
       "abcd"},
      {"no_total_alone", {{Result::kSuccess, kNoTotalIndicator, "ab\0"s}}, "ab"},
      {"indicator_that_is_no_length", {{Result::kSuccess, -3, "a\0"s}}, "a"},
      // A warning that is no truncation ends the text too.
      {"warning_without_truncation", {{Result::kSuccessWithInfo, 2, "ab\0"s}}, "ab"},
      {"bytes_past_a_nul", {{Result::kSuccess, 3, "a\0b\0"s}}, db::Value("a\0b"s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedColumn column(c.pieces);
    EXPECT_EQ(ReadColumn(SQL_VARCHAR, column, 4), c.expected);
  }
}

TEST(OdbcColumnTest, TheColumnsTypeChoosesTheReading) {
  struct Case {
    int type;
    db::Value expected;
  };
  const Case cases[] = {
      {SQL_INTEGER, int64_t{7}}, {SQL_BIGINT, int64_t{7}},     {SQL_BIT, int64_t{7}},
      {SQL_DOUBLE, 2.5},         {SQL_NUMERIC, 2.5},           {SQL_REAL, 2.5},
      {SQL_VARCHAR, "text"},     {SQL_TYPE_TIMESTAMP, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScriptedColumn column({{Result::kSuccess, 4, std::string("text", 5)}});
    column.integer = 7;
    column.decimal = 2.5;
    EXPECT_EQ(ReadColumn(c.type, column), c.expected);
    ScriptedColumn null_column({{Result::kSuccess, kNullDataIndicator, ""}});
    EXPECT_EQ(ReadColumn(c.type, null_column), db::Value());
  }
}

}  // namespace
}  // namespace velmori::odbc
