// Value cells and totals of a daily, monthly or yearly sheet: the red
// maximum, the blue minimum, and items that show no colour.

#include "autoprint/sheets/period_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoprint/sheets/testing/recording_engine.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

using test::RecordingEngine;

// Builds a PageItem with only its tag kind and number pattern set; the cases below vary these two
// alone, and kind 6 with pattern "0" gives the operating-time texts of the third test.
PageItem Item(int kind, const std::string& pattern) {
  PageItem item;
  item.tag_kind = db::Value(kind);
  item.pattern = db::Value(pattern);
  return item;
}

// What the calls put on paper, field by field: "DATA1_2 red 5" for a text
// drawn into the field's box, "DATA1_1 field 3" for the field's own style.
std::vector<std::string> Drawn(const std::vector<std::string>& calls) {
  std::vector<std::string> drawn;
  std::string measured, colour;
  for (const std::string& call : calls) {
    // Takes the text between the first '(' and the last character, so "CoPrintText(4195, 4500,
    // 905, 1, 2, 5)" yields "4195, 4500, 905, 1, 2, 5".
    const std::string args = call.substr(call.find('(') + 1, call.size() - call.find('(') - 2);
    // CoGetFieldInfo arguments start with "1, ", so substr(3) keeps the field name, e.g.
    // "DATA3_1"; it is remembered for the CoPrintText that follows.
    if (call.rfind("CoGetFieldInfo(", 0) == 0) {
      measured = args.substr(3);
    } else if (call.rfind("CoSetLong(colour, ", 0) == 0) {
      // Skips "colour, " to keep the colour value; a value not in the table below passes through
      // unchanged, so an unexpected colour still shows in a failure.
      const std::string value = args.substr(8);
      colour = value == "0x0000FF"   ? "red"
               : value == "0xFF0000" ? "blue"
               : value == "0x000000" ? "black"
                                     : value;
    } else if (call.rfind("CoPrintText(", 0) == 0) {
      // A coloured draw: the last measured field and last colour, then the text after the last ",
      // ", so the call above gives "DATA3_2 red 5".
      drawn.push_back(measured + " " + colour + " " + args.substr(args.rfind(", ") + 2));
    } else if (call.rfind("CoPrintDataField(", 0) == 0) {
      const size_t comma = args.find(", ");
      // A field-style print splits at the first ", " into field name and text, e.g. "MAX_1, 5"
      // gives "MAX_1 field 5".
      drawn.push_back(args.substr(0, comma) + " field " + args.substr(comma + 2));
    }
  }
  return drawn;
}

// The raw call order of a coloured cell: measure the field, set the colour, set the font, then
// print the text; "1" equals MIN and goes blue first, "5" equals MAX and goes red, and only MAX_3
// and MIN_3 print because TOTAL and AVE are empty.
TEST(PeriodCellsTest, ARedOrBlueValueIsDrawnRightAlignedInItsFieldBox) {
  RecordingEngine engine;
  const LayoutMetrics a4 = *LayoutMetricsFor("A4");
  SheetCanvas canvas{engine, a4, {}};
  // The braces fill values, total, ave, max and min in that order; column 3 gives the field names
  // DATA3_1, DATA3_2 and MAX_3.
  PrintPeriodCells(canvas, {{"1", "5"}, "", "", "5", "1"}, Item(0, "0"), 3, 0);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{
                              "CoGetFieldInfo(1, DATA3_1)",
                              "CoSetLong(colour, 0xFF0000)",
                              "CoSetFont(280 x 280)",
                              "CoPrintText(4195, 4400, 905, 1, 2, 1)",
                              "CoGetFieldInfo(1, DATA3_2)",
                              "CoSetLong(colour, 0x0000FF)",
                              "CoSetFont(280 x 280)",
                              "CoPrintText(4195, 4500, 905, 1, 2, 5)",
                              "CoPrintDataField(MAX_3, 5)",
                              "CoPrintDataField(MIN_3, 1)",
                          }));
}

TEST(PeriodCellsTest, TheHighestIsRedTheLowestBlueUnlessNoValueLiesBelowTheHighest) {
  struct Case {
    const char* what;
    PeriodCells cells;
    std::vector<std::string> drawn;
  };
  // Twenty-four cells all equal to MAX "0.0": no value differs from MAX, so every cell is drawn in
  // black and none in blue, although each also equals MIN.
  const std::vector<std::string> zeros(24, "0.0");
  std::vector<std::string> all_black;
  for (int r = 1; r <= 24; ++r) all_black.push_back("DATA1_" + std::to_string(r) + " black 0.0");
  // TOTAL and AVE are empty in this case, so only the MAX and MIN totals follow the black cells.
  all_black.push_back("MAX_1 field 0.0");
  all_black.push_back("MIN_1 field 0.0");
  const Case cases[] = {
      {"3, 5, 1, 5 with MAX 5 and MIN 1",
       {{"3", "5", "1", "5"}, "14", "3.5", "5", "1"},
       {"DATA1_1 field 3", "DATA1_2 red 5", "DATA1_3 blue 1", "DATA1_4 red 5", "TOTAL_1 field 14",
        "AVE_1 field 3.5", "MAX_1 field 5", "MIN_1 field 1"}},
      {"all equal: no colour", {zeros, "", "", "0.0", "0.0"}, all_black},
      {"a single value among empty cells: no colour",
       {{"", "7", ""}, "", "", "7", "7"},
       {"DATA1_2 black 7", "MAX_1 field 7", "MIN_1 field 7"}},
      {"MAX and MIN off: every value in the field's style",
       {{"2", "4"}, "6", "", "", ""},
       {"DATA1_1 field 2", "DATA1_2 field 4", "TOTAL_1 field 6"}},
      {"only invalid cells whose MAX is *: no colour",
       {{"*", "*"}, "*", "*", "*", "*"},
       {"DATA1_1 black *", "DATA1_2 black *", "TOTAL_1 field *", "AVE_1 field *", "MAX_1 field *",
        "MIN_1 field *"}},
      {"an invalid cell among numbers is in the field's style",
       {{"*", "2", "1"}, "", "", "2", "1"},
       {"DATA1_1 field *", "DATA1_2 red 2", "DATA1_3 blue 1", "MAX_1 field 2", "MIN_1 field 1"}},
      {"a value both MAX and MIN is red when another lies below",
       {{"4", "*"}, "", "", "4", "4"},
       {"DATA1_1 red 4", "DATA1_2 field *", "MAX_1 field 4", "MIN_1 field 4"}},
      {"stored texts compare exactly: 5.0 is not 5",
       {{"5.0", "5"}, "", "", "5", ""},
       {"DATA1_1 field 5.0", "DATA1_2 red 5", "MAX_1 field 5"}},
      {"no TOTAL, AVE 12.5: only the average cell", {{}, "", "12.5", "", ""}, {"AVE_1 field 12.5"}},
  };
  // A fresh engine for each case keeps the recorded calls of earlier cases out of the comparison.
  for (const Case& c : cases) {
    RecordingEngine engine;
    const LayoutMetrics a3 = *LayoutMetricsFor("A3");
    SheetCanvas canvas{engine, a3, {}};
    PrintPeriodCells(canvas, c.cells, Item(0, "0.0"), 1, 0);
    EXPECT_EQ(Drawn(engine.calls), c.drawn) << c.what;
  }
}

// Kind 6 turns stored minutes into hours:minutes, e.g. 1440 gives "24:00" and 61000 gives 1016
// hours and 40 minutes; with grouping the hours take a comma, as plain numbers do.
TEST(PeriodCellsTest, CellTextsOfOperatingTimesAndDigitGrouping) {
  struct Case {
    int kind;
    const char* pattern;
    int16_t grouping;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {6, "0", 0, "1440", "24:00"},
      {6, "0", 1, "61000", "1,016:40"},
      {6, "0", 0, "61000", "1016:40"},
      {6, "0", 1, "*", "*"},
      {0, "0", 1, "1234567", "1,234,567"},
      {0, "0", 1, "999", "999"},
      {0, "0.0", 1, "12345.6", "12,345.6"},
      {0, "0.0", 0, "12345.6", "12345.6"},
      {0, "0.0", 1, "*", "*"},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    const LayoutMetrics a3 = *LayoutMetricsFor("A3");
    SheetCanvas canvas{engine, a3, {}};
    // The value cell and the total of the same stored text show the same.
    PrintPeriodCells(canvas, {{"", c.stored}, c.stored, "", "", ""}, Item(c.kind, c.pattern), 2,
                     c.grouping);
    EXPECT_EQ(Drawn(engine.calls),
              (std::vector<std::string>{std::string("DATA2_2 field ") + c.shown,
                                        std::string("TOTAL_2 field ") + c.shown}))
        << c.stored << " kind " << c.kind << " grouping " << c.grouping;
  }
}

// With MAX and MIN empty, "abc" goes the field-style path; formatting it as an operating time
// throws Failure out of PrintPeriodCells instead of printing anything.
TEST(PeriodCellsTest, AnOperatingTimeThatIsNoNumberFails) {
  RecordingEngine engine;
  const LayoutMetrics a3 = *LayoutMetricsFor("A3");
  SheetCanvas canvas{engine, a3, {}};
  EXPECT_THROW(PrintPeriodCells(canvas, {{"abc"}, "", "", "", ""}, Item(6, "0"), 1, 0), Failure);
}

}  // namespace
}  // namespace velmori
