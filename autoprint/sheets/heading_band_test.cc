// The band of major-item names over the middle-item headings.

#include "autoprint/sheets/heading_band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoprint/sheets/testing/recording_engine.h"

namespace velmori {
namespace {

using test::CallsStartingWith;
using test::RecordingEngine;

// Columns 1 to 15 from a list; the rest empty.
MajorItemNames Names(const std::vector<std::string>& names) {
  // Value-initialised, so each column past the list holds "", and trailing empty columns form one
  // last group that gets no text.
  MajorItemNames all;
  // The list may hold at most kItemColumns names, one per index.
  for (size_t i = 0; i < names.size(); ++i) all[i] = names[i];
  return all;
}

std::vector<std::string> Repeat(const std::string& name, int n) {
  return std::vector<std::string>(n, name);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In the test layout M_KOMOKU c begins at 2195 + 1000 (c - 1), and
// BandOriginX is 2195 on both papers: each separator falls on the left
// edge of the next group's first field.
TEST(HeadingBandTest, TwoGroupsDrawOneSeparatorAndTwoNames) {
  RecordingEngine engine;
  const LayoutMetrics a3 = *LayoutMetricsFor("A3");
  SheetCanvas canvas{engine, a3, {}};
  // Seven A's then eight B's: the A group ends before M_KOMOKU8, so w = L(8) - L(1) = 9195 - 2195
  // = 7000 and its separator falls at BandOriginX + 0 + 7000 = 9195.
  DrawHeadingBand(canvas, Names(Join(Repeat("A", 7), Repeat("B", 8))));
  // The B group is the last one, so it measures M_KOMOKU8 and M_KOMOKU15 again, sets colour and
  // font, and draws no line: x = 9195 + 1200 = 10395, w = 16195 + 1300 - 10395 = 7100.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{
                              "CoGetFieldInfo(1, M_KOMOKU1)",
                              "CoGetFieldInfo(1, M_KOMOKU8)",
                              "CoSetLong(colour, 0x000000)",
                              "CoSetLine(0, 20)",
                              "CoPrintLine(9195, 3710, 9195, 4300)",
                              "CoSetFont(425 x 425)",
                              "CoPrintText(2195, 3780, 7000, 1, 3, A)",
                              // The last group: from L(8) + 1200 to L(15) + 1300.
                              "CoGetFieldInfo(1, M_KOMOKU8)",
                              "CoGetFieldInfo(1, M_KOMOKU15)",
                              "CoSetLong(colour, 0x000000)",
                              "CoSetFont(425 x 425)",
                              "CoPrintText(10395, 3780, 7100, 1, 3, B)",
                          }));
}

TEST(HeadingBandTest, GroupsOfEqualNeighbours) {
  struct Case {
    const char* what;
    const char* paper;
    std::vector<std::string> names;
    std::vector<std::string> lines;  // CoPrintLine calls
    std::vector<std::string> texts;  // CoPrintText calls
  };
  // In the split case the groups are A,A, then the empty third column, then A,A, then the empty
  // rest: separators at 2195 + 2000, + 1000, + 2000, i.e. 4195, 5195 and 7195, and the trailing
  // empty group adds neither line nor text.
  const Case cases[] = {
      {"no names at all: nothing drawn", "A3", {}, {}, {}},
      {"one name over all columns: no separator, box L(1) wide L(15) + 950",
       "A3",
       Repeat("A", 15),
       {},
       {"CoPrintText(2195, 3780, 17145, 1, 3, A)"}},
      {"the same on A4: L(15) + 400",
       "A4",
       Repeat("A", 15),
       {},
       {"CoPrintText(2195, 3230, 16595, 1, 3, A)"}},
      {"A over 1 to 4, the rest empty",
       "A3",
       Repeat("A", 4),
       {"CoPrintLine(6195, 3710, 6195, 4300)"},
       {"CoPrintText(2195, 3780, 4000, 1, 3, A)"}},
      {"A, B, A apart: three groups with names, then the empty rest",
       "A3",
       {"A", "B", "A"},
       {"CoPrintLine(3195, 3710, 3195, 4300)", "CoPrintLine(4195, 3710, 4195, 4300)",
        "CoPrintLine(5195, 3710, 5195, 4300)"},
       {"CoPrintText(2195, 3780, 1000, 1, 3, A)", "CoPrintText(3195, 3780, 1000, 1, 3, B)",
        "CoPrintText(4195, 3780, 1000, 1, 3, A)"}},
      {"A, A, empty, A, A: an empty column splits equal names",
       "A3",
       {"A", "A", "", "A", "A"},
       {"CoPrintLine(4195, 3710, 4195, 4300)", "CoPrintLine(5195, 3710, 5195, 4300)",
        "CoPrintLine(7195, 3710, 7195, 4300)"},
       {"CoPrintText(2195, 3780, 2000, 1, 3, A)", "CoPrintText(5195, 3780, 2000, 1, 3, A)"}},
      {"empty 1 to 3, A 4 to 15: a bare separator, A as the last group",
       "A3",
       Join(Repeat("", 3), Repeat("A", 12)),
       {"CoPrintLine(5195, 3710, 5195, 4300)"},
       {"CoPrintText(6395, 3780, 11100, 1, 3, A)"}},
      {"A4 separators: width 8 from 3100 to 3590",
       "A4",
       {"A", "B"},
       {"CoPrintLine(3195, 3100, 3195, 3590)", "CoPrintLine(4195, 3100, 4195, 3590)"},
       {"CoPrintText(2195, 3230, 1000, 1, 3, A)", "CoPrintText(3195, 3230, 1000, 1, 3, B)"}},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    const LayoutMetrics metrics = *LayoutMetricsFor(c.paper);
    SheetCanvas canvas{engine, metrics, {}};
    // With no names every column is "", so the loop closes no group, start stays 0, and the
    // single-group branch returns before drawing anything.
    DrawHeadingBand(canvas, Names(c.names));
    // For empty columns 1 to 3 the A group starts at index 3 and is last: x = L(4) + 1200 = 6395,
    // w = L(15) + 1300 - 6395 = 11100.
    EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintLine("), c.lines) << c.what;
    EXPECT_EQ(CallsStartingWith(engine.calls, "CoPrintText("), c.texts) << c.what;
    // Cases without a separator make no CoSetLine call, so this loop checks only the cases that
    // close a group.
    for (const std::string& width : CallsStartingWith(engine.calls, "CoSetLine(")) {
      EXPECT_EQ(width, std::string("CoSetLine(0, ") + (c.paper == std::string("A3") ? "20)" : "8)"))
          << c.what;
    }
  }
}

TEST(HeadingBandTest, OnlyA3AndA4HaveMetrics) {
  EXPECT_TRUE(LayoutMetricsFor("A3"));
  EXPECT_TRUE(LayoutMetricsFor("A4"));
  // The paper name must match exactly: lower case, a trailing space, the empty name and B4 all
  // give no metrics.
  for (const char* paper : {"a3", "B4", "A3 ", ""}) EXPECT_FALSE(LayoutMetricsFor(paper)) << paper;
}

}  // namespace
}  // namespace velmori
