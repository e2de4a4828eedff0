/*
 * Tests for the text and number conversions and the date patterns, checked against literal
 * expectations. Failures are checked through the ExpectFailure helpers by error code and, where
 * given, by source. Each number-pattern case goes through both FormatNumber overloads, so the text
 * form and a NumberPattern taken apart beforehand must give the same string. The date cases share
 * one fixed moment, 2024-01-05 07:03:09, so each pattern maps to a single expected text.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/text/datetime.h"
#include "platform/text/era.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

using test::ExpectFailure;

// Halves are decided on the double that was read. "2.5000000000000001" has 17 significant digits,
// so it takes the correctly rounding reader rather than the exact path; that reader gives exactly
// 2.5, and the even neighbour 2 wins. "-32768.5" has the odd floor -32769, so it rounds up to
// -32768, which still fits.
TEST(ToInt16Test, RoundsHalvesToEvenAndAllowsBlanks) {
  struct Case {
    const char* text;
    int16_t expected;
  } cases[] = {
      {"7.5", 8},
      {"6.5", 6},
      {"-2.5", -2},
      {"-3.5", -4},
      {" 12 ", 12},
      {"\t3", 3},
      {"+4", 4},
      {"-32768", -32768},
      {"32767", 32767},
      {"32767.4", 32767},
      {"-32768.5", -32768},
      {"1e3", 1000},
      {"1D2", 100},
      {".5", 0},
      {"1.5", 2},
      {"0007", 7},
      {"2.5000000000000001", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt16(c.text), c.expected) << c.text;
}

// "1 2" fails here although Val reads it as 12: the strict reader skips blanks only around the
// number, and the "2" is left over. "1e" fails because an exponent letter must be followed by a
// digit. "１２" is full-width text, whose bytes are no ASCII digits.
TEST(ToInt16Test, FailsOnTextAndRange) {
  for (const char* text :
       {"", " ", "abc", "12abc", "1 2", "-", ".", "1e", "1,000", "0x10", "１２"}) {
    SCOPED_TRACE(text);
    ExpectFailure(err::kTypeMismatch, [&] { ToInt16(text); });
  }
  // "32767.5" rounds to the even 32768 and so overflows. "1e400" fails in the reading itself,
  // where a magnitude above 400 is an overflow, before any rounding happens.
  for (const char* text : {"40000", "32767.5", "-32769", "1e400", "-1e10"}) {
    SCOPED_TRACE(text);
    ExpectFailure(err::kOverflow, [&] { ToInt16(text); });
  }
  // The description is checked only when the helper hands a failure back; otherwise the helper's
  // own check has already reported the mismatch.
  const auto f = test::ExpectFailureFrom("ToInt16", err::kTypeMismatch, [] { ToInt16("abc"); });
  if (f) {
    EXPECT_EQ(f->description(), "Type mismatch");
  }
}

// NaN passes through the rounding unchanged, and every comparison with NaN is false, so the range
// check throws. 2147483648.0 is already whole and lies one above the upper bound.
TEST(IntegerRoundingTest, HalvesToEvenAndOverflows) {
  EXPECT_EQ(ToInt32Rounded(2.5), 2);
  EXPECT_EQ(ToInt32Rounded(3.5), 4);
  EXPECT_EQ(ToInt32Rounded(90.5), 90);
  EXPECT_EQ(ToInt32Rounded(-90.5), -90);
  EXPECT_EQ(ToInt32Rounded(59999.6), 60000);
  EXPECT_EQ(ToInt32Rounded(2147483647.4), 2147483647);
  EXPECT_EQ(ToInt32Rounded(-2147483648.5), -2147483648);
  ExpectFailure(err::kOverflow, [] { ToInt32Rounded(2147483647.5); });
  ExpectFailure(err::kOverflow, [] { ToInt32Rounded(2147483648.0); });
  ExpectFailure(err::kOverflow, [] { ToInt32Rounded(NAN); });
  // -0.5 has floor -1, which is odd, so it rounds to -1 + 1, a negative zero that converts to 0.
  EXPECT_EQ(RoundToInt16(-0.5), 0);
  EXPECT_EQ(RoundToInt16(32766.5), 32766);
  ExpectFailure(err::kOverflow, [] { RoundToInt16(32767.5); });
}

TEST(ToDoubleTest, StrictReading) {
  EXPECT_DOUBLE_EQ(ToDouble(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(ToDouble("-1.5E-3"), -0.0015);
  EXPECT_DOUBLE_EQ(ToDouble("5."), 5.0);
  // The scale -400 is outside the exact path's ±22, and the correct reader underflows with a
  // magnitude of -399, which is not positive, so the value becomes 0 instead of an overflow.
  EXPECT_EQ(ToDouble("1e-400"), 0.0);
  EXPECT_EQ(ToDouble("0.1"), 0.1);  // correctly rounded, like a literal
  // Short texts are read by a quicker path than long ones; both round as
  // the compiler rounds a literal.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"123456789012345", 123456789012345.0},
      {"1234567890123456", 1234567890123456.0},
      {"9007199254740993", 9007199254740993.0},
      {"-12.3e-25", -12.3e-25},
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"0.000000000000000000001", 1e-21},
      {"000.50", 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDouble(c.text), c.expected) << c.text;
    EXPECT_EQ(NumericValue(c.text), c.expected) << c.text;
  }
  EXPECT_TRUE(IsNumeric("1d2"));
  EXPECT_FALSE(IsNumeric("*"));
  EXPECT_FALSE(IsNumeric(""));
  EXPECT_FALSE(IsNumeric("1e999"));
  ExpectFailure(err::kTypeMismatch, [] { ToDouble("*"); });
  ExpectFailure(err::kOverflow, [] { ToDouble("1e999"); });
  // The reading that does not fail: no number for what IsNumeric refuses.
  EXPECT_EQ(NumericValue(" 12.5 "), 12.5);
  EXPECT_EQ(NumericValue("*"), std::nullopt);
  EXPECT_EQ(NumericValue(""), std::nullopt);
  EXPECT_EQ(NumericValue("1e999"), std::nullopt);
}

TEST(ValTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},        {"abc", 0},     {"12abc", 12},  {"1 2", 12},    {"  1615 198th", 1615198},
      {"-3.5", -3.5}, {"- 3", -3},    {"+7", 7},      {"1.2.3", 1.2}, {".5", 0.5},
      {"1e3", 1000},  {"1D2", 100},   {"2E-1x", 0.2}, {"1e", 1},      {"1e+", 1},
      {"3e x", 3},    {"\t4\n5", 45}, {"--5", 0},     {"-", 0},       {"12,5", 12},
      {"0.30", 0.3},  {"1e-400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.expected) << c.text;
  // All-zero digits give a positive zero, and the final zero test also clears any negative sign.
  EXPECT_FALSE(std::signbit(Val("-0")));
  ExpectFailure(err::kOverflow, [] { Val("1e400"); });
}

// The expectations rely on GeneralNumber rounding first and then choosing the form from the
// rounded exponent. 999999999999999.5 rounds up to 16 digits, so it switches to "1E+15".
TEST(GeneralNumberTest, FifteenDigitsAndExponentSwitch) {
  struct Case {
    double v;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {-0.5, "-0.5"},
      {12.3, "12.3"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1e16, "1E+16"},
      {999999999999999.5, "1E+15"},
      {100000000000000.5, "100000000000000"},  // a half of the 15th digit goes to the even one
      {100000000000001.5, "100000000000002"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {0.000015, "1.5E-05"},
      {1.5e-7, "1.5E-07"},
      {-2.5e100, "-2.5E+100"},
      {12345678.9, "12345678.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(GeneralNumber(c.v), c.expected) << c.v;
  ExpectFailure(err::kOverflow, [] { GeneralNumber(INFINITY); });
}

struct PatternCase {
  double v;
  const char* pattern;
  const char* expected;
};

// Each case is formatted twice, from the pattern text and from a NumberPattern built from it, and
// both results must equal the expectation.
void ExpectFormats(const PatternCase* begin, const PatternCase* end) {
  for (const PatternCase* c = begin; c != end; ++c) {
    EXPECT_EQ(FormatNumber(c->v, c->pattern), c->expected) << c->v << " with " << c->pattern;
    EXPECT_EQ(FormatNumber(c->v, NumberPattern(c->pattern)), c->expected)
        << c->v << " with " << c->pattern << " taken apart beforehand";
  }
}

// 2.675 and 1.005 show rounding on the 15-digit decimal form rather than on the binary value.
// -0.001 keeps its sign after rounding to "-0.00", whereas -0.0 gives "0.00".
TEST(FormatNumberTest, StoredValuePatterns) {
  const PatternCase cases[] = {
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {3.5, "0", "4"},
      {0.4, "0", "0"},
      {1234567.0, "0", "1234567"},
      {0.125, "0.00", "0.13"},
      {2.675, "0.00", "2.68"},  // the double is 2.67499999...; its 15 digits are 2.675
      {1.005, "0.00", "1.01"},
      {3, "0.00", "3.00"},
      {12.345, "0.0", "12.3"},
      {12.35, "0.0", "12.4"},
      {-12.35, "0.0", "-12.4"},
      {9.99, "0.0", "10.0"},
      {0.99996, "0.0000", "1.0000"},
      {0.5, "0.000", "0.500"},
      {-0.001, "0.00", "-0.00"},
      {-0.0, "0.00", "0.00"},
      {1234567890.5, "0.00", "1234567890.50"},
      {1e20, "0", "100000000000000000000"},
      {123456789.123456, "0.0000", "123456789.1235"},
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

// "#,###" gives an empty string for 0 because no placeholder forces a digit. 999999.995 carries
// through every group into a new one, "1,000,000.00".
TEST(FormatNumberTest, GroupedPatterns) {
  const PatternCase cases[] = {
      {1234567, "#,##0", "1,234,567"},
      {999, "#,##0", "999"},
      {0, "#,##0", "0"},
      {0.4, "#,##0", "0"},
      {12345.6, "#,##0.0", "12,345.6"},
      {1234.5, "#,##0.0", "1,234.5"},
      {12.5, "#,##0.0", "12.5"},
      {-1234.56, "#,##0.00", "-1,234.56"},
      {0.5, "#,##0.00", "0.50"},
      {999999.995, "#,##0.00", "1,000,000.00"},
      {1000, "#,###", "1,000"},
      {12345, "#,###", "12,345"},
      {8784, "#,###", "8,784"},
      {1016, "#,###", "1,016"},
      {999, "#,###", "999"},
      {0, "#,###", ""},
      {1234.5, "#,###.00", "1,234.50"},
      {0.5, "#,###.00", ".50"},
      {5, "0,000", "0,005"},
      {1234567, "#,##", "1,234,567"},
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

// Integer digits beyond the placeholders are still shown (105 with "00"). With "00-00", 1234
// spreads its four digits over both pairs.
TEST(FormatNumberTest, MinimumDigitsAndOptionalDigits) {
  const PatternCase cases[] = {
      {5, "00", "05"},      {0, "00", "00"},         {12, "00", "12"},
      {105, "00", "105"},   {-5, "00", "-05"},       {-30, "00", "-30"},
      {0, "#", ""},         {7, "#", "7"},           {1.5, "0.##", "1.5"},
      {1, "0.##", "1."},    {1.256, "0.0#", "1.26"}, {1.2, "0.0#", "1.2"},
      {1.5, ".00", "1.50"}, {0.25, ".0", ".3"},      {1234, "00-00", "12-34"},
      {5, "000", "005"},
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

// A comma right after the last integer placeholder divides by 1000 and two of them divide by a
// million, so 1234567 with "0,,.0" is "1.2". In the section cases the negative section prints no
// "-", and the zero section is used only for an exact 0.
TEST(FormatNumberTest, LiteralsSectionsAndOtherSymbols) {
  const PatternCase cases[] = {
      {12.5, "", "12.5"},
      {-0.00001, "", "-1E-05"},
      {5, "0\"kWh\"", "5kWh"},
      {5, "0 kW", "5 kW"},
      {-5, "0 kW", "-5 kW"},
      {5, "\\#0", "#5"},
      {5, "abc", "abc"},
      {-5, "abc", "-abc"},
      {5, "a.b", "a.b"},
      {0.125, "0.0%", "12.5%"},
      {1234567, "#,##0,", "1,235"},
      {1234567, "0,,.0", "1.2"},
      {1234567, "0.0,", "1234567.0,"},  // commas behind the point are literal
      {-5, "0;(0)", "(5)"},
      {5, "0;(0)", "5"},
      {0, "0;(0);\"zero\"", "zero"},
      {-5, "0;", "-5"},
      {12345, "0.00E+00", "1.23E+04"},
      {0.00012345, "0.00E+00", "1.23E-04"},
      {12345, "0.0e-0", "1.2e4"},
      {99999, "0.0E+00", "1.0E+05"},
      {0, "0.0E+00", "0.0E+00"},
      {5, "\"unterminated", "unterminated"},
      {5, "\\", ""},
      {3, "0年", "3年"},
  };
  ExpectFormats(std::begin(cases), std::end(cases));
  ExpectFailure(err::kOverflow, [] { FormatNumber(NAN, "0"); });
}

TEST(FormatTextTest, NumbersAreFormattedOtherTextsPassUnchanged) {
  EXPECT_EQ(FormatText("12345.6", "#,##0.0"), "12,345.6");
  EXPECT_EQ(FormatText(" 3", "0.00"), "3.00");
  EXPECT_EQ(FormatText("*", "#,##0.0"), "*");
  EXPECT_EQ(FormatText("", "#,##0.0"), "");
}

// "ddd" splits into "dd" and "d", which gives "05" then "5". A lone "y" is the day of the year, 5.
// The run "aa" matches no field, so it and the other letters stay literal.
TEST(FormatDateTimeTest, Letters) {
  const DateTime t = MakeDateTime(2024, 1, 5, 7, 3, 9);  // a Friday
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"yyyy/m/d", "2024/1/5"},
      {"YYYY/M/D", "2024/1/5"},
      {"yyyy/mm/dd hh:nn:ss", "2024/01/05 07:03:09"},
      {"yyyy/m/d  hh:nn:ss    ", "2024/1/5  07:03:09    "},
      {"h:n:s", "7:3:9"},
      {"yyyy/mm/dd hh:00:00", "2024/01/05 07:00:00"},
      {"yyyy/mm/dd hh:nn:00", "2024/01/05 07:03:00"},
      {"hh:nn", "07:03"},
      {"yymmdd", "240105"},
      {"YYYYMMDD", "20240105"},
      {"yyyymmdd", "20240105"},
      {"yymm", "2401"},
      {"yy", "24"},
      {"yyyy/m", "2024/1"},
      {"yyyy年 m月 d日 aaaa", "2024年 1月 5日 金曜日"},
      {"d(aaa)", "5(金)"},
      {"yyyy年度", "2024年度"},
      {"yyyy年mm月dd日 hh時 nn分", "2024年01月05日 07時 03分"},
      {"ggg e年 m月 d日 aaaa", "令和 6年 1月 5日 金曜日"},
      {"ggg e年度", "令和 6年度"},
      {"gg ee g", "令 06 R"},
      {"mm hh mm", "01 07 01"},  // m stays the month next to an hour
      {"\"d\" d \\y", "d 5 y"},
      {"ddd", "055"},
      {"y", "5"},
      {"aa w q", "aa w q"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(t, c.pattern), c.expected) << c.pattern;
}

TEST(FormatDateTimeTest, WeekdaysAndDayOfYear) {
  const char* names[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
  const char* shorts[] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int i = 0; i < 7; ++i) {
    const DateTime t = MakeDateTime(2024, 3, 3 + i);  // 2024-03-03 was a Sunday
    EXPECT_EQ(FormatDateTime(t, "aaaa"), names[i]);
    EXPECT_EQ(FormatDateTime(t, "aaa"), shorts[i]);
  }
  EXPECT_EQ(FormatDateTime(MakeDateTime(2024, 3, 4), "yyyy年 m月 d日 aaaa"),
            "2024年 3月 4日 月曜日");
  // 2024 is a leap year, so the days of January through November, 335, plus 31 give 366.
  EXPECT_EQ(FormatDateTime(MakeDateTime(2024, 12, 31), "y"), "366");
}

TEST(FormatDateTimeTest, EraBoundaries) {
  struct Case {
    int y, m, d;
    const char* expected;
  } cases[] = {
      {2019, 4, 30, "平成31"}, {2019, 5, 1, "令和1"},    {1989, 1, 7, "昭和64"},
      {1989, 1, 8, "平成1"},   {1926, 12, 24, "大正15"}, {1926, 12, 25, "昭和1"},
      {1912, 7, 29, "明治45"}, {1912, 7, 30, "大正1"},   {1868, 1, 1, "明治1"},
  };
  for (const Case& c : cases) {
    // "ggg" writes the era name and the single "e" that follows writes the era year unpadded, so
    // each boundary day shows the first or last year of its era.
    EXPECT_EQ(FormatDateTime(MakeDateTime(c.y, c.m, c.d), "ggge"), c.expected)
        << c.y << "/" << c.m << "/" << c.d;
  }
  EXPECT_EQ(FormatDateTime(MakeDateTime(2019, 5, 1), "ggg ee年"), "令和 01年");
  // A date before the first era has an empty name, and its year stays the civil year.
  const JapaneseEra before = ToJapaneseEra(1867, 12, 31);
  EXPECT_TRUE(before.name.empty());
  EXPECT_EQ(before.year, 1867);
}

}  // namespace
}  // namespace velmori
