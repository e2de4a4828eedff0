/*
 * Tests EvaluateFormula against tables of texts paired with values, or with failure numbers and
 * message fragments. A recording resolver shows when and how often names are asked, and long
 * generated texts check the nesting limit at its bound and far past it.
 */
#include "platform/text/formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

// A=1.5 B=2 C=0 D=-3 E=10 F=4, upper case only, like the callers' letters
// but without their case folding, so the tests see what is asked.
bool Letters(std::string_view name, double* value) {
  // Index i pairs each letter with its value; the loop bound of 6 matches both arrays.
  static const char kNames[] = "ABCDEF";
  static const double kValues[] = {1.5, 2, 0, -3, 10, 4};
  // Only one-character names are known, so "AB", "A1" and "PI" are declined.
  if (name.size() != 1) return false;
  for (int i = 0; i < 6; ++i) {
    // Lower case is matched by adding the ASCII case offset, so 'a' finds 1.5 while the resolver
    // itself does no folding.
    if (name[0] == kNames[i] || name[0] == kNames[i] + ('a' - 'A')) {
      *value = kValues[i];
      return true;
    }
  }
  return false;
}

TEST(EvaluateFormulaTest, Grammar) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"A+B+C", 3.5},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},   // left to right
      {"48/4/2", 6},   // left to right
      {"2^3^2", 512},  // right to left
      {"-2^2", -4},    // the sign binds looser than ^
      {"(-2)^2", 4},
      {"2^-1", 0.5},  // a signed exponent
      {"-2^-2", -0.25},
      {"2*-3", -6},
      {"1--1", 2},
      {"+A", 1.5},
      {"--2", 2},
      {"2^2*3", 12},
      {"3*2^2", 12},
      {"D^2", 9},  // a negative variable is squared whole
      {"-D", 3},
      {"a+b*E", 21.5},  // lower-case letters
      {" \tA *\t( B + f ) ", 9},
      {"1.5", 1.5},
      {".5", 0.5},
      {"007", 7},
      {"0.1+0.2", 0.1 + 0.2},
      {"E/F", 2.5},
      {"0^0", 1},
      {"((((A))))", 1.5},
      {"-C", 0},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, and it cannot tell -0 from +0;
  // std::signbit checks the sign of the "-C" result separately.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EvaluateFormula(c.text, Letters), c.expected) << c.text;
  }
  // A zero result carries no sign.
  EXPECT_FALSE(std::signbit(EvaluateFormula("-C", Letters)));
}

TEST(EvaluateFormulaTest, Failures) {
  struct Case {
    std::string text;
    int number;
    const char* description;  // a part of it
  } cases[] = {
      {"", err::kInvalidProcedureCall, "empty expression"},
      {"  \t ", err::kInvalidProcedureCall, "empty expression"},
      {"1+", err::kInvalidProcedureCall, "position 3 (end of expression)"},
      {"(1", err::kInvalidProcedureCall, "\")\" closing the \"(\" at position 1"},
      {"1)", err::kInvalidProcedureCall, "position 2: an operator expected, found \")\""},
      {"()", err::kInvalidProcedureCall, "position 2"},
      {"1 2", err::kInvalidProcedureCall, "found \"2\""},
      {"A B", err::kInvalidProcedureCall, "found \"B\""},
      {"2A", err::kInvalidProcedureCall, "found \"A\""},  // no implicit product
      {"1e3", err::kInvalidProcedureCall, "position 2: an operator expected, found \"e3\""},
      {"1,5", err::kInvalidProcedureCall, "found \",\""},
      {"5.", err::kInvalidProcedureCall, "a digit after"},
      {".", err::kInvalidProcedureCall, "a digit after"},
      {"1.2.3", err::kInvalidProcedureCall, "found \".3\""},
      {"A=1", err::kInvalidProcedureCall, "found \"=\""},
      {"A+*B", err::kInvalidProcedureCall, "position 3"},
      {"2^^2", err::kInvalidProcedureCall, "position 3"},
      {"SUM(A)", err::kInvalidProcedureCall, "position 4: an operator expected, found \"(\""},
      {"PI", err::kInvalidProcedureCall, "unknown name \"PI\" at position 1"},
      {"A+G", err::kInvalidProcedureCall, "unknown name \"G\" at position 3"},
      {"AB", err::kInvalidProcedureCall, "unknown name \"AB\""},
      {"A1", err::kInvalidProcedureCall, "unknown name \"A1\""},
      {"Ａ+1", err::kInvalidProcedureCall,
       "position 1: a number, a name or \"(\" expected, found \"Ａ\""},
      {"１+Ａ", err::kInvalidProcedureCall, "found \"１\""},
      {"A+\n1", err::kInvalidProcedureCall, "position 3"},
      {"A/C", err::kDivisionByZero, "division by zero at position 2"},
      {"1/(B-2)", err::kDivisionByZero, "division by zero"},
      {"0^-1", err::kOverflow, "result of \"^\" at position 2 is not a finite number"},
      {"(-8)^(1/3)", err::kOverflow, "not a finite number"},
      {"10^308*10", err::kOverflow, "result of \"*\""},
      {"1" + std::string(400, '0'), err::kOverflow, "number at position 1 is too large"},
      // A syntax error is reported even where arithmetic would fail first.
      {"1/0+", err::kInvalidProcedureCall, "syntax error"},
  };
  // Worked positions: "1+" ends at byte 2, which is position 3. In "A+\n1" the newline is not a
  // blank, so Primary fails at position 3. "1" followed by 400 zeros overflows with a nonzero
  // integer part, so it is reported as too large rather than read as 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case passes the source name, the failure number and the fragment to the helper.
    test::ExpectFailureFrom("EvaluateFormula", c.number, [&] { EvaluateFormula(c.text, Letters); },
                            {c.description});
  }
}

// "A+B)" fails in the checking pass, so the recorder is never called. "a+A*b" then asks each
// occurrence in text order: 1+1*1 = 2.
TEST(EvaluateFormulaTest, NamesAreAskedOnlyOnceTheSyntaxHolds) {
  std::vector<std::string> asked;
  auto record = [&](std::string_view name, double* value) {
    asked.emplace_back(name);
    *value = 1;
    return true;
  };
  EXPECT_THROW(EvaluateFormula("A+B)", record), Failure);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(EvaluateFormula("a+A*b", record), 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "A", "b"}));
  // A resolver that hands back no finite number is refused.
  EXPECT_THROW(EvaluateFormula("A",
                               [](std::string_view, double* v) {
                                 *v = std::nan("");
                                 // The NaN handed back is refused by Name's finiteness check.
                                 return true;
                               }),
               Failure);
  // An empty resolver declines every name.
  EXPECT_THROW(EvaluateFormula("A", FormulaResolver()), Failure);
}

// Each "(", sign and "^" opens one Level, so n of them reach depth exactly n, which is allowed.
TEST(EvaluateFormulaTest, NestingIsLimited) {
  const int n = kMaxFormulaNesting;
  EXPECT_EQ(EvaluateFormula(std::string(n, '(') + "1" + std::string(n, ')'), Letters), 1);
  EXPECT_EQ(EvaluateFormula(std::string(n, '-') + "1", Letters), 1);
  std::string power = "1";
  for (int i = 0; i < n; ++i) power += "^1";
  EXPECT_EQ(EvaluateFormula(power, Letters), 1);

  // Far deeper than the limit, each way of nesting fails cleanly.
  const int deep = 100000;
  // The 100000-deep texts check that the limit trips before the recursion can exhaust the stack.
  // n+1 unclosed "(" fail on depth before the missing ")" is reached, and power + "^1" holds n+1
  // carets.
  for (const std::string& text :
       {std::string(deep, '(') + "1" + std::string(deep, ')'), std::string(n + 1, '(') + "1",
        std::string(deep, '-') + "1", power + "^1"}) {
    SCOPED_TRACE(text.substr(0, 20));
    test::ExpectFailure(err::kInvalidProcedureCall, [&] { EvaluateFormula(text, Letters); },
                        {"nested more than 200 levels deep"});
  }
}

}  // namespace
}  // namespace velmori
