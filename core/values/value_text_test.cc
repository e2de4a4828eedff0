/*
 * Pins the stored-text rules: the rounding of halves, the inclusive range tested before rounding,
 * the three cell kinds, and the type-mismatch Failure for a value cell that is no number.
 */
#include "core/values/value_text.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

TEST(ValueTextTest, FormatsWithThePatternsTheSettingsOffer) {
  struct Case {
    double v;
    const char* pattern;
    const char* text;
  };
  // Halves round away from zero: 2.5 gives "3", -2.5 gives "-3", and 0.125 under "0.00" gives
  // "0.13".
  const Case cases[] = {
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {0.125, "0.00", "0.13"},
      {7, "0.0000", "7.0000"},
      {1234567.0, "0", "1234567"},                // no grouping
      {123456789.5, "0.0000", "123456789.5000"},  // never shortened
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatValueText(c.v, c.pattern), c.text);
  }
}

TEST(ValueTextTest, RangeIncludesBothBounds) {
  EXPECT_TRUE(InRange(0, 0, 10));
  EXPECT_TRUE(InRange(10, 0, 10));
  EXPECT_FALSE(InRange(10.0001, 0, 10));
  EXPECT_FALSE(InRange(-0.0001, 0, 10));
  // With minimum 10 and maximum 0, no v satisfies both comparisons, so 5 is out.
  EXPECT_FALSE(InRange(5, 10, 0));  // minimum above maximum
  // The range is tested on the unrounded value: 10.04 shows as 10.0 but is out.
  EXPECT_EQ(CheckedValueText(10.04, 0, 10, "0.0"), "*");
  EXPECT_EQ(CheckedValueText(10.0, 0, 10, "0.0"), "10.0");
}

TEST(ValueTextTest, ClassifiesStoredCells) {
  EXPECT_EQ(ClassifyCell(std::nullopt), CellKind::kNone);
  EXPECT_EQ(ClassifyCell(std::string()), CellKind::kNone);
  EXPECT_EQ(ClassifyCell(std::string("*")), CellKind::kInvalid);
  EXPECT_EQ(ClassifyCell(std::string("0")), CellKind::kValue);
  // ClassifyCell does not parse: any non-empty text other than "*" is a value, and a bad one like
  // "**" fails only when ReadCellValue reads it.
  EXPECT_EQ(ClassifyCell(std::string("**")), CellKind::kValue);  // not a number: fails on read
}

TEST(ValueTextTest, ReadingAValueCellThatIsNoNumberIsATypeMismatch) {
  EXPECT_DOUBLE_EQ(ReadCellValue("-12.50"), -12.5);
  for (const char* bad : {"abc", "**", "12.3.4"}) {
    SCOPED_TRACE(bad);
    test::ExpectFailure(err::kTypeMismatch, [&] { ReadCellValue(bad); });
  }
}

}  // namespace
}  // namespace velmori
