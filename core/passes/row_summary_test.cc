/*
 * Tests SummarizeCells on 24-cell day rows. The cases cover valid cells under each flag, rounding
 * by the pattern and the 12-character limit. They also cover rows without a valid cell, where only
 * two or more "*" cells give stars, a month row cut to the days it covers, and an unreadable cell
 * failing with a type mismatch.
 */
#include "core/passes/row_summary.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

using Cells = std::vector<std::optional<std::string>>;

constexpr SummaryFlags kAllOn{true, true, true, true};
constexpr SummaryFlags kAllOff{false, false, false, false};

// A day row: 24 Null cells with the given texts from DATA_1 on.
Cells DayRow(std::initializer_list<std::optional<std::string>> first) {
  Cells cells(first);
  // Padding adds nullopt cells, so DayRow({}) is 24 Null cells.
  cells.resize(24);
  return cells;
}

TEST(RowSummaryTest, ValidCells) {
  struct Case {
    const char* name;
    Cells cells;
    SummaryFlags flags;
    const char* pattern;
    Summary expected;
  };
  // clang-format off
  const Case cases[] = {
      {"one value, others empty or Null", DayRow({"", "12.3", ""}), kAllOn, "0.0",
       {"12.3", "12.3", "12.3", "12.3"}},
      {"a single star is ignored", DayRow({"1", "*", "3"}), kAllOn, "0", {"4", "2", "3", "1"}},
      {"stars never show beside a valid cell", DayRow({"*", "*", "5"}), kAllOn, "0",
       {"5", "5", "5", "5"}},
      {"average of the stored texts, rounded by the pattern", DayRow({"1", "2"}), kAllOn, "0",
       {"3", "2", "2", "1"}},
      {"average over valid cells, not over the row", DayRow({"10.0", std::nullopt, "20.0"}),
       kAllOn, "0.0", {"30.0", "15.0", "20.0", "10.0"}},
      {"negatives in numeric order", DayRow({"-1", "-5", "-3"}), kAllOn, "0",
       {"-9", "-3", "-1", "-5"}},
      {"flag off clears only its own field", DayRow({"1", "2"}), {false, true, true, true}, "0",
       {"", "2", "2", "1"}},
      {"all flags off", DayRow({"1", "2"}), kAllOff, "0", {"", "", "", ""}},
      // TOTAL 1000000000.00 has 13 characters; MAX has exactly 12.
      {"a text over 12 characters is stored empty", DayRow({"999999999.99", "0.01"}), kAllOn,
       "0.00", {"", "500000000.00", "999999999.99", "0.01"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected texts follow the pattern's rounding. For example, "1" and "2" with pattern "0"
    // give AVE 1.5, shown as "2", and a lone "*" beside "1" and "3" leaves AVE at 4 / 2.
    EXPECT_EQ(SummarizeCells(c.cells, c.flags, c.pattern), c.expected);
  }
}

TEST(RowSummaryTest, NoValidCell) {
  struct Case {
    Cells cells;
    SummaryFlags flags;
    Summary expected;
  };
  const Summary kEmpty{"", "", "", ""};
  const Summary kStars{"*", "*", "*", "*"};
  // One "*" alone stays empty. Two give stars even with every flag off, and an empty cell between
  // them changes nothing.
  const Case cases[] = {
      {DayRow({}), kAllOn, kEmpty},          {DayRow({"", std::nullopt, ""}), kAllOn, kEmpty},
      {DayRow({"*"}), kAllOn, kEmpty},       {DayRow({"*", "", "*"}), kAllOn, kStars},
      {DayRow({"*", "*"}), kAllOff, kStars},
  };
  // The pattern is never parsed in these cases, because Finish returns before building a
  // NumberPattern when no cell is valid.
  for (const Case& c : cases) EXPECT_EQ(SummarizeCells(c.cells, c.flags, "0.0"), c.expected);
}

TEST(RowSummaryTest, CoversOnlyTheCellsItIsGiven) {
  // A month row of February: the caller passes DATA_1 .. DATA_28, so the
  // old values of DATA_29 .. DATA_31 do not count.
  Cells month(31, std::string("1"));
  // Cutting the row to 28 cells drops three "1" cells, so TOTAL is 28, not 31.
  month.resize(28);
  EXPECT_EQ(SummarizeCells(month, kAllOn, "0"), (Summary{"28", "1", "1", "1"}));
}

TEST(RowSummaryTest, UnreadableCellFailsWithTypeMismatch) {
  test::ExpectFailure(err::kTypeMismatch, [&] {
    // Add throws on "x1" after "1" was counted, so no Summary is returned at all.
    SummarizeCells(DayRow({"1", "x1"}), kAllOn, "0");
  });
}

}  // namespace
}  // namespace velmori
