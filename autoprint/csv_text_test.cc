/*
 * Checks the CSV cell helpers. CsvText quotes only for a comma, double quote, CR or LF, CsvQuoted
 * always quotes, and CsvLine ends every cell with a comma.
 */
#include "autoprint/csv_text.h"

#include <gtest/gtest.h>

namespace velmori {
namespace {

TEST(CsvTextTest, FreeTextIsQuotedOnlyWhenItWouldSplitTheLine) {
  struct Case {
    std::string text;
    std::string cell;
  };
  // Slashes and single quotes stay as they are; only the four characters CsvText looks for force
  // the quotes.
  const Case cases[] = {
      {"", ""},
      {"流量", "流量"},
      {"m3/h", "m3/h"},
      {"ポンプ,1", "\"ポンプ,1\""},
      {"8\" 管", "\"8\"\" 管\""},
      {"上段\r\n下段", "\"上段\r\n下段\""},
      {"改行\n", "\"改行\n\""},
      {"'single'", "'single'"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvText(c.text), c.cell) << c.text;
}

TEST(CsvTextTest, QuotedDoublesEveryInnerQuote) {
  EXPECT_EQ(CsvQuoted(""), "\"\"");
  EXPECT_EQ(CsvQuoted("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(CsvQuoted("1,234.5"), "\"1,234.5\"");
  EXPECT_EQ(CsvQuoted("1,234.5\""), "\"1,234.5\"\"\"");
  // Two quotes become six characters: the two outer quotes plus each inner quote doubled.
  EXPECT_EQ(CsvQuoted("\"\""), "\"\"\"\"\"\"");
}

TEST(CsvTextTest, EveryCellOfALineIsFollowedByAComma) {
  CsvLine line;
  EXPECT_EQ(line.text(), "");
  // An empty cell still adds its comma, so the columns behind it keep their places.
  line.Add("");
  line.Add("a");
  line.Add("");
  EXPECT_EQ(line.text(), ",a,,");
}

}  // namespace
}  // namespace velmori
