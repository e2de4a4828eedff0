#include "settings/kind_boxes.h"

#include <gtest/gtest.h>

#include <string>

namespace velmori {
namespace {

using enum KindBox;

// Boxes by letter: 積算差分 P, 力率 R, 計算 C, 運転時間 U, EXCEL書込 K,
// EXCEL読込 k, DBリンク D, 1時間前セット M.
constexpr struct {
  char letter;
  KindBox box;
} kLetters[] = {{'P', kPulseCounter}, {'R', kPowerFactor}, {'C', kCalculated},
                {'U', kRunTime},      {'K', kExcelResult}, {'k', kExcelReadLink},
                {'D', kOdbc},         {'M', kHourBefore}};

KindBoxes Boxes(const std::string& letters) {
  KindBoxes b;
  for (char c : letters) {
    bool known = false;
    for (const auto& l : kLetters) {
      if (l.letter == c) b[l.box] = known = true;
    }
    EXPECT_TRUE(known) << c;
  }
  return b;
}

std::string Letters(const KindBoxes& b) {
  std::string s;
  for (const auto& l : kLetters) {
    if (b[l.box]) s += l.letter;
  }
  return s;
}

// The boxes the engineer can click, in the order of the columns below.
constexpr KindBox kClickable[] = {kPulseCounter,  kCalculated, kRunTime,   kExcelResult,
                                  kExcelReadLink, kOdbc,       kHourBefore};

// Every box the engineer can click, from every state in which a shown tag
// leaves the boxes: one kind box, or none, with or without EXCEL読込. A box
// ticked is clicked clear, a clear box ticked.
TEST(KindBoxesTest, EveryBoxFromEveryShownKind) {
  const struct {
    const char* start;
    const char* after[7];  // clicking P, C, U, K, k, D, M
  } cases[] = {
      {"", {"P", "C", "U", "K", "k", "D", "M"}},
      {"P", {"", "C", "U", "K", "Pk", "D", "M"}},
      // A power-factor tag shown: 積算差分, 計算 and 運転時間 end cleared.
      {"R", {"", "", "", "K", "Rk", "D", "M"}},
      {"C", {"P", "", "U", "K", "Ck", "D", "M"}},
      {"U", {"P", "C", "", "K", "Uk", "D", "M"}},
      {"K", {"P", "C", "U", "", "k", "D", "M"}},
      {"D", {"P", "C", "U", "K", "Dk", "", "M"}},
      {"M", {"P", "C", "U", "K", "Mk", "D", ""}},
      // EXCEL読込 stands beside any kind but EXCEL書込.
      {"k", {"Pk", "Ck", "Uk", "K", "", "Dk", "Mk"}},
      {"Pk", {"k", "Ck", "Uk", "K", "P", "Dk", "Mk"}},
      {"Rk", {"k", "k", "k", "K", "R", "Dk", "Mk"}},
      {"Ck", {"Pk", "k", "Uk", "K", "C", "Dk", "Mk"}},
      {"Uk", {"Pk", "Ck", "k", "K", "U", "Dk", "Mk"}},
      {"Dk", {"Pk", "Ck", "Uk", "K", "D", "k", "Mk"}},
      {"Mk", {"Pk", "Ck", "Uk", "K", "M", "Dk", "k"}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < std::size(kClickable); ++i) {
      const KindBox box = kClickable[i];
      const KindBoxes start = Boxes(c.start);

      const KindBoxClick click = ClickKindBox(start, box);
      EXPECT_EQ(Letters(click.boxes), Letters(Boxes(c.after[i])))
          << "from '" << c.start << "' clicking box " << i;
      // The presets come with every tick of 運転時間, also one that 力率
      // undoes; never with clearing it.
      EXPECT_EQ(click.run_time_presets, box == kRunTime && !start[kRunTime])
          << "from '" << c.start << "' clicking box " << i;
    }
  }
}

// The second click after 力率 undid the first ticks the box.
TEST(KindBoxesTest, ASecondClickTicksWhatThePowerFactorBoxUndid) {
  for (KindBox box : {kPulseCounter, kCalculated, kRunTime}) {
    const KindBoxClick first = ClickKindBox(Boxes("R"), box);
    EXPECT_EQ(Letters(first.boxes), "");
    const KindBoxClick second = ClickKindBox(first.boxes, box);
    EXPECT_TRUE(second.boxes[box]);
    EXPECT_EQ(Letters(second.boxes).size(), 1u);
  }
}

// 運転時間 ticked over 積算差分 and EXCEL読込: the counter box goes, the read
// link stays, the presets are set and the counter's texts are kept.
TEST(KindBoxesTest, RunTimePresetsOnTheEditor) {
  TagEditorState form;
  form.pulse_counter = form.excel_read_link = true;
  form.display_format.text = "0.00";
  form.upper_limit = "500";
  form.lower_limit = "-5";
  form.unit.list = {"", "kWh"};
  form.unit.text = "kWh";
  form.collection_kind = 1;
  form.pulse_maximum = "65535";
  form.conversion_factor = "0.5";
  ClickKindBox(form, kRunTime);
  EXPECT_EQ(Letters(KindBoxesOf(form)), "Uk");
  EXPECT_EQ(form.display_format.text, "0");
  EXPECT_EQ(form.upper_limit, "60");
  EXPECT_EQ(form.lower_limit, "0");
  EXPECT_EQ(form.unit.text, "<時:分>");  // typed, though the list lacks it
  EXPECT_EQ(form.collection_kind, 4);    // 合計値
  EXPECT_EQ(form.pulse_maximum, "65535");
  EXPECT_EQ(form.conversion_factor, "0.5");

  // Clearing it again presets nothing.
  form.upper_limit = "70";
  ClickKindBox(form, kRunTime);
  EXPECT_EQ(Letters(KindBoxesOf(form)), "k");
  EXPECT_EQ(form.upper_limit, "70");
}

}  // namespace
}  // namespace velmori
