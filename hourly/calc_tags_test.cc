// Calculated tags: the operand texts a formula sees, the stored form of its
// result, and the calculated-tag pass inside the hourly run.

#include "core/passes/calc_tags.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/testing/plant_fixture.h"
#include "hourly/hourly_run.h"
#include "platform/text/datetime.h"

namespace velmori {
namespace {

using test::PlantFixture;
using test::TagSpec;
using Minutes = std::map<std::string, std::map<int, double>>;

// Used where a cell is expected to be Null rather than the empty text written into slot 11.
const std::string kNull = "<null>";

TEST(ResolveVariableTest, SixLettersInEitherCaseReadTheirLeadingNumber) {
  // The texts stand for A to F in order; "12abc" reads its leading 12, while "" and "*" read 0.
  const OperandTexts memory = {"10.5", "", "1.00", "-3", "12abc", "*"};
  struct Case {
    const char* name;
    double expected;
  } cases[] = {{"A", 10.5}, {"a", 10.5}, {"B", 0}, {"c", 1}, {"D", -3}, {"E", 12}, {"f", 0}};
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_TRUE(ResolveVariable(memory, c.name, &v)) << c.name;
    EXPECT_EQ(v, c.expected) << c.name;
  }
  // Names past F, two letters, padded names, an empty name, a full-width letter and "_" all fail,
  // and v keeps -99, untouched.
  for (const char* name : {"G", "g", "AA", "A ", " A", "", "Ａ", "_"}) {
    double v = -99;
    EXPECT_FALSE(ResolveVariable(memory, name, &v)) << name;
    EXPECT_EQ(v, -99) << name;
  }
}

TEST(CalcResultTextTest, CutDropsDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<size_t> width;
    const char* expected;
  } cases[] = {
      {"123456789.1234", 12, "123456789.12"},  // cut, not rounded
      {"123456789.1299", 12, "123456789.12"},
      {"-123456789.1234", 12, "-123456789.1"},
      {"12345678901.25", 12, "12345678901"},  // no point left last
      {"123456789012.5", 12, "123456789012"},
      {"1234567890123.0", 12, "1234567890123.0"},  // integer digits stay whole
      {"1234567890123", 12, "1234567890123"},
      {"1.234567890E+15", 12, "1.234567890E+15"},  // cutting would lose the exponent
      {"12.5", 12, "12.5"},
      {" 12.5 ", 12, "12.5"},
      {" 123456789.1234 ", std::nullopt, " 123456789.1234 "},
      {"1234567890123.0", std::nullopt, "1234567890123.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcResultText(c.text, c.width), c.expected) << c.text;
}

class CalcTagsTest : public ::testing::Test {
 protected:
  // The clock is set again after every test, whether or not RunHour set it.
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  // The hour ending 2024/1/5 11:00 (slot 11), run at 11:05.
  int RunHour() {
    SetNowForTest(MakeDateTime(2024, 1, 5, 11, 5, 0));
    // An empty argument runs for the hour on the clock, fixed at 11:05, so hour 11 ends at 11:00;
    // the pause is 0.
    return RunHourlyAggregation("", std::chrono::milliseconds(0));
  }
  std::optional<std::string> Hour(int64_t tag, const char* field = "DATA_11") {
    return plant.Cell("D_DDAT", tag, "2024/1/5", field);
  }
  void WriteHour(const std::map<std::string, double>& values) {
    Minutes m;
    for (const auto& [name, v] : values) PlantFixture::FillHour(m[name], 11, v);
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  }

  PlantFixture plant;
};

TEST_F(CalcTagsTest, OperandsAndResults) {
  const int64_t a = plant.AddTag({.name = "A_in"});                        // 10.5
  const int64_t star = plant.AddTag({.name = "B_star", .max = 1});         // "*"
  // Under "0.00", 0.996 is stored as 1.00, so K6's A*1000 gives 1000, not 996.
  const int64_t raw = plant.AddTag({.name = "C_raw", .pattern = "0.00"});  // 0.996 -> 1.00
  const int64_t missing = plant.AddTag({.name = "D_missing"});             // row, Null cell
  auto calc = [&](const char* name, const char* formula, std::vector<int64_t> operands,
                  const char* pattern = "0.00") {
    return plant.AddTag({.name = name,
                         .kind = 5,
                         .pattern = pattern,
                         .formula = formula,
                         .operands = std::move(operands)});
  };
  const int64_t sum = calc("K1_sum", "a+b", {a, star});
  const int64_t upper = calc("K2_upper", "A+B", {a, star});
  // "*" counts as 0 in K1, but D_missing's Null cell leaves K3 with an empty result.
  const int64_t none = calc("K3_none", "A+B", {star, missing});
  const int64_t empty = calc("K4_empty", "", {a});
  const int64_t no_operands = calc("K5_no_operands", "1/0", {});
  const int64_t rounded = calc("K6_rounded", "A*1000", {raw}, "0");
  // K7 reads K1's result of this same run: 10.50 * 2 = 21.00.
  const int64_t chained = calc("K7_chained", "A*2", {sum});  // sorts after K1
  // The six zero operands are placeholders until the UPDATE below points A at Z_late.
  const int64_t early = calc("K8_early", "A+1", {0, 0, 0, 0, 0, 0});
  // "0.0000" gives 123456789.1234, and the width cut leaves 123456789.12, as in the CalcResultText
  // cases.
  const int64_t nine = calc("K9_nine", "A*0 + 123456789.1234", {a}, "0.0000");
  const int64_t thirteen = calc("KA_thirteen", "A*0 + 1234567890123", {a}, "0.0");
  // B is C_raw's stored 1.00, while A (operand 0) and F (none given) count as 0, so the sum is
  // 1.00.
  const int64_t unused = calc("KB_unused_names", "A + B + F", {0, raw});
  const int64_t late = calc("Z_late", "A", {a}, "0.0");
  // K8 reads Z_late, which sorts after it; an operand field left Null is
  // not used either.
  plant.master().Execute("UPDATE M_TAG SET A = ? WHERE TAG_ID = ?", {late, early});
  plant.master().Execute("UPDATE M_TAG SET A = NULL WHERE TAG_ID = ?", {no_operands});
  WriteHour({{"A_in", 10.5}, {"B_star", 5}, {"C_raw", 0.996}});

  ASSERT_EQ(RunHour(), 0);
  struct Expect {
    int64_t tag;
    const char* field;
    std::optional<std::string> text;
  };
  const Expect first[] = {
      {sum, "DATA_11", "10.50"},  // "*" counts as 0
      {sum, "TOTAL", "10.50"},
      {upper, "DATA_11", "10.50"},
      {none, "DATA_11", ""},
      {empty, "DATA_11", ""},  // the row is made, with summaries
      {empty, "TOTAL", ""},
      {empty, "DATA_10", kNull},
      {no_operands, "DATA_11", ""},  // never evaluated: no division failure
      {rounded, "DATA_11", "1000"},  // the stored 1.00, not 0.996
      {chained, "DATA_11", "21.00"},
      {early, "DATA_11", ""},  // Z_late had no cell yet
      {nine, "DATA_11", "123456789.12"},
      {thirteen, "DATA_11", "1234567890123.0"},
      {unused, "DATA_11", "1.00"},  // A is not used and counts as 0
      {late, "DATA_11", "10.5"},
  };
  for (const Expect& x : first) {
    SCOPED_TRACE(std::to_string(x.tag) + " " + x.field);
    EXPECT_EQ(Hour(x.tag, x.field), x.text);
  }
  // None of these cases writes to the log, including the Null and empty results.
  EXPECT_EQ(plant.TodaysLogText(), "");

  // The same hour again: K8 now finds Z_late's cell of the earlier run.
  ASSERT_EQ(RunHour(), 0);
  // Z_late's 10.5 from the first run plus 1 gives 11.50.
  EXPECT_EQ(Hour(early), "11.50");
}

TEST_F(CalcTagsTest, AFailingFormulaIsLoggedAndTheRunGoesOn) {
  const int64_t a = plant.AddTag({.name = "A_in"});
  // Each formula fails in its own way: blanks only, a syntax error, an unknown name, division by
  // zero, an infinite result and a comma.
  const char* failing[][2] = {
      {"K1_blanks", "   "},                         // present, but an empty expression
      {"K2_syntax", "A+"},    {"K3_name", " A+G"},  // positions count as typed
      {"K4_zero", "A/(A-A)"}, {"K5_infinite", "0^-A"}, {"K6_comma", "1,5*A"},
  };
  std::vector<int64_t> ids;
  for (auto& f : failing) {
    ids.push_back(plant.AddTag({.name = f[0], .kind = 5, .formula = f[1], .operands = {a}}));
  }
  const int64_t good =
      plant.AddTag({.name = "K9_good", .kind = 5, .formula = "A*2", .operands = {a}});
  // K4_zero (ids[3]) already holds "7.0" in slot 11, to show that a failed formula overwrites it
  // with "".
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                       {ids[3], "2024/1/5", "7.0"});
  WriteHour({{"A_in", 10.5}});

  ASSERT_EQ(RunHour(), 0);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(failing[i][0]);
    EXPECT_EQ(Hour(ids[i]), "");  // an earlier text is replaced too
  }
  EXPECT_EQ(Hour(good), "21.0");
  // The roll-ups followed.
  EXPECT_EQ(plant.Cell("D_MDAT", good, "2024/1", "DATA_5"), "21.0");
  EXPECT_EQ(plant.Cell("D_YDAT", good, "2024", "DATA_1"), "21.0");

  const std::string log = plant.TodaysLogText();
  size_t lines = 0;
  // One error line is expected for each failing formula.
  for (size_t at = log.find("計算式エラー"); at != std::string::npos;
       at = log.find("計算式エラー", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, std::size(failing)) << log;
  // Each entry carries its message after a \r inside the line and ends with \r\n; here the index
  // is 999.
  EXPECT_NE(log.find("    計算式エラー : TAGNAME = K1_blanks ｴﾗｰ番号  5EvaluateFormula "
                     "でｴﾗｰが発生しました。\rempty expression   Value:   Index:999\r\n"),
            std::string::npos)
      << log;
  // Position 4 counts the leading blank of " A+G".
  EXPECT_NE(log.find("TAGNAME = K3_name ｴﾗｰ番号  5EvaluateFormula でｴﾗｰが発生しました。\r"
                     "unknown name \"G\" at position 4   Value:"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("TAGNAME = K4_zero ｴﾗｰ番号  11EvaluateFormula"), std::string::npos) << log;
  EXPECT_NE(log.find("TAGNAME = K5_infinite ｴﾗｰ番号  6EvaluateFormula"), std::string::npos) << log;
  // No main-phase failure text: the failing formulas did not fail the run.
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos) << log;
}

}  // namespace
}  // namespace velmori
