// The slot's rows of every tag kind in both builds: values by kind and
// range, the windows at midnight, hour-before row dates, counters and
// calculated tags.

#include "interval/interval_pass.h"

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "interval/testing/interval_test_plant.h"

namespace velmori {
namespace {

using test::IntervalTest;
using test::kNull;
using test::TagSpec;
using Minutes = std::map<std::string, std::map<int, double>>;

// One expected row of a table: the tag's id, the DATE as the test writes it, and DATA as text.
// std::nullopt expects no row at all; kNull expects a row whose DATA is Null.
struct Expect {
  int64_t tag;
  const char* date;
  std::optional<std::string> data;
};

class IntervalPassTest : public IntervalTest {
 protected:
  // Checks each expected row in turn; the trace names tag and date, so a failing entry can be told
  // apart within one list.
  void ExpectRows(const std::string& table, const std::vector<Expect>& rows) {
    for (const Expect& x : rows) {
      SCOPED_TRACE(std::to_string(x.tag) + " " + x.date);
      EXPECT_EQ(Data(table, x.tag, x.date), x.data);
    }
  }
};

// One 5-minute run at 10:05:20 covers the slot ending 10:05, whose minutes are 600 to 604 (10:00
// to 10:04). Each tag below tries one kind, collection or limit case, and the second run at the
// end checks that a repeated slot edits rows rather than adding them.
TEST_F(IntervalPassTest, FiveMinuteSlotOfEveryKind) {
  const int64_t avg = plant.AddTag({.name = "A_avg", .min = 0, .max = 100});
  // Its largest reading, 60, lies above the maximum of 50, so its row expects DATA Null.
  const int64_t over = plant.AddTag({.name = "B_over", .collection = 2, .min = 0, .max = 50});
  // The instant reading at 10:05 equals the maximum of 42 and is kept, so a value at the upper
  // limit passes.
  const int64_t at_max = plant.AddTag({.name = "C_atmax", .collection = 0, .max = 42});
  // With no reading at 10:05 the value falls back to minute 603 (7), not to 599 (9), which lies
  // before the slot.
  const int64_t fallback = plant.AddTag({.name = "D_fallback", .collection = 0});
  const int64_t pf = plant.AddTag({.name = "E_pf", .kind = 2, .pattern = "0.00"});
  // Its row is dated 10:00, one slot before the slot's end, and holds the 3 of the slot's minutes;
  // no 10:05 row is written for it.
  const int64_t before = plant.AddTag({.name = "F_before", .kind = 9});
  const int64_t run_time =
      plant.AddTag({.name = "G_run", .kind = 6, .collection = 4, .pattern = "0"});
  // The pass skips this tag as not collected, so it expects no row at all.
  const int64_t manual = plant.AddTag({.name = "H_manual", .collection = 5});
  // No reading at all: the row is still written, with DATA Null.
  const int64_t missing = plant.AddTag({.name = "I_missing"});
  const int64_t kept = plant.AddTag({.name = "K_kept"});
  // 1.25 in each of five minutes sums to 6.25, stored as 6.3.
  const int64_t sum = plant.AddTag({.name = "L_sum", .collection = 4});
  // Readings run from 4.5 down to 0.5, and the smallest of them is the one stored.
  const int64_t minimum = plant.AddTag({.name = "M_min", .collection = 3, .pattern = "0"});
  // X_excel and Y_odbc expect no row, while Z_unknown of kind 12 is averaged like A_avg and stores
  // 2.
  const int64_t excel = plant.AddTag({.name = "X_excel", .kind = 7});
  const int64_t odbc = plant.AddTag({.name = "Y_odbc", .kind = 8});
  const int64_t unknown = plant.AddTag({.name = "Z_unknown", .kind = 12});

  Minutes m;
  // The average of 10, 20, 10, 20, 10 is 14; the 1000 at minute 605 would pull it far higher if it
  // were counted.
  const double a[] = {10, 20, 10, 20, 10};
  for (int i = 0; i < 5; ++i) {
    m["A_avg"][600 + i] = a[i];
    m["B_over"][600 + i] = 20 + 10 * i;  // largest 60
    m["E_pf"][600 + i] = 0.904;
    m["F_before"][600 + i] = 3;
    m["G_run"][600 + i] = i % 3 == 1 ? 0 : 1.5;  // 0 at 601 and 604
    m["L_sum"][600 + i] = 1.25;
    m["M_min"][600 + i] = 4.5 - i;
    m["Z_unknown"][600 + i] = 2;
  }
  m["A_avg"][605] = 1000;  // the slot's end belongs to the next slot
  m["C_atmax"][605] = 42;
  m["D_fallback"][603] = 7;
  m["D_fallback"][599] = 9;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  // A row the run finds no value for keeps what an earlier run stored.
  plant.data().Execute("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
                       {kept, MakeDateTime(2024, 1, 5, 10, 5), 7.0});

  ASSERT_EQ(Run(5, "2024/01/05 10:05:20"), 0);
  ExpectRows("D_5DAT", {
                           {avg, "2024/01/05 10:05", "14"},
                           {over, "2024/01/05 10:05", kNull},
                           {at_max, "2024/01/05 10:05", "42"},
                           {fallback, "2024/01/05 10:05", "7"},
                           {pf, "2024/01/05 10:05", "0.9"},
                           {before, "2024/01/05 10:00", "3"},
                           {before, "2024/01/05 10:05", std::nullopt},
                           {run_time, "2024/01/05 10:05", "3"},
                           {manual, "2024/01/05 10:05", std::nullopt},
                           {missing, "2024/01/05 10:05", kNull},
                           {kept, "2024/01/05 10:05", "7"},
                           {sum, "2024/01/05 10:05", "6.3"},
                           {minimum, "2024/01/05 10:05", "1"},  // 0.5 rounds away from zero
                           {excel, "2024/01/05 10:05", std::nullopt},
                           {odbc, "2024/01/05 10:05", std::nullopt},
                           {unknown, "2024/01/05 10:05", "2"},
                       });
  // A 5-minute run writes no row into the half-hour table.
  EXPECT_EQ(RowCount("D_30DAT"), 0);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  // No tag in this slot fails, so nothing is logged.
  EXPECT_EQ(plant.TodaysLogText(), "");
  // The printing program reads the rows by these stored forms.
  auto stored = plant.data().OpenRecordset(
      "SELECT DATE || '' AS D, typeof(DATA) AS T FROM D_5DAT WHERE TAG_ID = ?",
      db::RecordsetType::kSnapshot, {avg});
  stored->MoveFirst();
  EXPECT_EQ(stored->Field("D").AsText(), "2024-01-05 10:05:00");
  EXPECT_EQ(stored->Field("T").AsText(), "real");

  // The same slot again gives the same rows and no second row.
  const int64_t rows = RowCount("D_5DAT");
  // The third argument names the slot, so starting at 10:09 redoes the 10:05 slot; the row count
  // stays and A_avg still reads 14.
  ASSERT_EQ(Run(5, "2024/01/05 10:09:00", "2024/01/05 10:05:00"), 0);
  EXPECT_EQ(RowCount("D_5DAT"), rows);
  EXPECT_EQ(Data("D_5DAT", avg, "2024/01/05 10:05"), "14");
}

TEST_F(IntervalPassTest, HalfHourSlots) {
  const int64_t avg = plant.AddTag({.name = "A_avg"});
  const int64_t inst = plant.AddTag({.name = "B_inst", .collection = 0});
  const int64_t before = plant.AddTag({.name = "C_before", .kind = 9});
  Minutes m;
  for (int t = 600; t < 630; ++t) m["A_avg"][t] = 1;
  for (int t = 630; t < 660; ++t) m["A_avg"][t] = m["C_before"][t] = t - 630;  // average 14.5
  m["B_inst"][657] = 5;
  m["B_inst"][656] = 6;
  m["B_inst"][629] = 8;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  // Started at 11:00:40 for the slot ending 11:00: minutes 10:30 to 10:59;
  // the instant reading falls back from 11:00 to 10:57.
  ASSERT_EQ(Run(30, "2024/01/05 11:00:40"), 0);
  // Started at 10:59 it aggregates the slot ending 10:30.
  ASSERT_EQ(Run(30, "2024/01/05 10:59:00"), 0);
  // In the 10:30 slot A_avg reads 1 throughout, and B_inst falls back from minute 630 to 629 (8).
  // C_before has no reading from 10:00 to 10:29, so its 10:00 row holds Null.
  ExpectRows("D_30DAT", {
                            {avg, "2024/01/05 11:00", "14.5"},
                            {inst, "2024/01/05 11:00", "5"},
                            {before, "2024/01/05 10:30", "14.5"},
                            {avg, "2024/01/05 10:30", "1"},
                            {inst, "2024/01/05 10:30", "8"},
                            {before, "2024/01/05 10:00", kNull},
                        });
  // Half-hour runs write nothing into the 5-minute table.
  EXPECT_EQ(RowCount("D_5DAT"), 0);
}

TEST_F(IntervalPassTest, MidnightReadsTheEndOfThePreviousDay) {
  const int64_t avg = plant.AddTag({.name = "A_avg"});
  const int64_t inst = plant.AddTag({.name = "B_inst", .collection = 0});
  const int64_t before = plant.AddTag({.name = "C_before", .kind = 9});
  Minutes day5, day6;
  // A_avg and C_before read 1 from 23:30 to 23:34 and 4 from 23:35 to 23:59. The 5-minute slot
  // averages 4; the half hour gives 25 times 1 plus 5 times 4, over 30, which is 1.5.
  for (int t = 1410; t < 1440; ++t) day5["A_avg"][t] = day5["C_before"][t] = t < 1435 ? 1 : 4;
  // The instant reading for the midnight slot falls back to the previous day's last minute, 1439.
  day5["B_inst"][1439] = 23.5;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), day5);
  plant.WriteRawDay(MakeDateTime(2024, 1, 6), day6);

  ASSERT_EQ(Run(5, "2024/01/06 00:00:10"), 0);
  ASSERT_EQ(Run(30, "2024/01/06 00:00:10", "2024/01/06 00:00:00"), 0);
  // C_before's rows are dated on the previous day, at 23:55 and 23:30, one slot before midnight,
  // yet they hold the same averages as A_avg.
  ExpectRows("D_5DAT", {
                           {avg, "2024/01/06 00:00", "4"},
                           {inst, "2024/01/06 00:00", "23.5"},
                           {before, "2024/01/05 23:55", "4"},
                       });
  ExpectRows("D_30DAT", {
                            {avg, "2024/01/06 00:00", "1.5"},
                            {inst, "2024/01/06 00:00", "23.5"},
                            {before, "2024/01/05 23:30", "1.5"},
                        });
}

TEST_F(IntervalPassTest, AReadingThatFailsIsLoggedAndTheTagIsMissing) {
  const int64_t avg = plant.AddTag({.name = "A_avg"});
  const int64_t inst = plant.AddTag({.name = "B_inst", .collection = 0});
  const int64_t before = plant.AddTag({.name = "C_before", .kind = 9});
  // Only this day's file is written: A_avg at minutes 0 to 3, B_inst at minute 3, C_before at
  // minute 2.
  plant.WriteRawDay(
      MakeDateTime(2024, 1, 6),
      {{"A_avg", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}}, {"B_inst", {{3, 4}}}, {"C_before", {{2, 5}}}});
  // Started by hand at 00:03: the window would reach before minute 0.
  ASSERT_EQ(Run(5, "2024/01/06 00:03:30"), 0);
  // The slot ends at 00:03, so A_avg's and C_before's windows start before minute 0. Their
  // readings fail and their rows hold Null, while B_inst needs only minute 3 and stores 4.
  ExpectRows("D_5DAT", {
                           {avg, "2024/01/06 00:03", kNull},
                           {inst, "2024/01/06 00:03", "4"},
                           {before, "2024/01/05 23:58", kNull},
                       });
  const std::string log = plant.TodaysLogText();
  const std::string line = "fivecount RawDataGetValueエラー発生   Value:   Index:999\r\n";
  size_t lines = 0;
  // Counts every occurrence of the line; exactly two, one per failing tag, shows each failure is
  // logged once.
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;

  // No day file at all: every collected tag logs once, and the run goes on.
  ASSERT_EQ(Run(30, "2024/01/07 10:00:00", "2024/01/07 10:00:00"), 0);
  // With no file for the day, both collected tags still get rows with DATA Null, and the run
  // returns 0.
  EXPECT_EQ(Data("D_30DAT", avg, "2024/01/07 10:00"), kNull);
  EXPECT_EQ(Data("D_30DAT", before, "2024/01/07 09:30"), kNull);
  const std::string log7 = plant.TodaysLogText();
  EXPECT_NE(log7.find("halfcount RawDataGetValueエラー発生"), std::string::npos) << log7;
  EXPECT_EQ(log7.find("ﾒｲﾝDB"), std::string::npos) << log7;
}

// A stored text of a tag that cannot be converted costs that tag's row of
// the slot and one line; the tags after it and the exit status stay.
TEST_F(IntervalPassTest, AStoredTextThatIsNoNumberCostsOnlyItsOwnTag) {
  const int64_t limit = plant.AddTag({.name = "A_limit"});
  // "#,##0" shows 1,200, which the wrap test cannot read back.
  const int64_t counter =
      plant.AddTag({.name = "B_counter", .kind = 1, .collection = 0, .pattern = "#,##0"});
  const int64_t after = plant.AddTag({.name = "C_after", .pattern = "0"});
  const int64_t operand = plant.AddTag({.name = "K1_operand", .kind = 5, .formula = "A"});
  const int64_t calc =
      plant.AddTag({.name = "K2_calc", .kind = 5, .formula = "A*2", .operands = {after}});
  // A maximum that is no number makes A_limit's range check fail. Its row is dropped from the set,
  // so the test expects no row, not a Null one.
  plant.master().Execute("UPDATE M_TAG SET 最大値 = 'abc' WHERE TAG_ID = ?", {limit});
  // K1_operand's operand column holds 'abc', which costs that calculated tag its row only; K2_calc
  // still computes 5 times 2 = 10 from C_after.
  plant.master().Execute("UPDATE M_TAG SET A = 'abc' WHERE TAG_ID = ?", {operand});
  plant.WriteRawDay(
      MakeDateTime(2024, 1, 5),
      {{"A_limit", {{600, 1}}}, {"B_counter", {{600, 900}, {605, 1200}}}, {"C_after", {{600, 5}}}});

  ASSERT_EQ(Run(5, "2024/01/05 10:05:00"), 0);
  ExpectRows("D_5DAT", {
                           {limit, "2024/01/05 10:05", std::nullopt},
                           {counter, "2024/01/05 10:05", std::nullopt},
                           {after, "2024/01/05 10:05", "5"},
                           {operand, "2024/01/05 10:05", std::nullopt},
                           {calc, "2024/01/05 10:05", "10"},
                       });
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos) << log;
  // Each failing tag gets its own conversion line naming it; the counter's line shows the text
  // 1,200 that could not be read back.
  for (const char* line :
       {"データ変換エラー : TAGNAME = A_limit ｴﾗｰ番号  13DAO.Field でｴﾗｰが発生しました。\r"
        "Type mismatch: 'abc' is no number   Value:   Index:999\r\n",
        "データ変換エラー : TAGNAME = B_counter ｴﾗｰ番号  13 でｴﾗｰが発生しました。\r"
        "型が一致しません。 (1,200)",
        "データ変換エラー : TAGNAME = K1_operand ｴﾗｰ番号  13"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

TEST_F(IntervalPassTest, CountersTakeTheirIncreaseOverTheSlot) {
  struct Case {
    TagSpec spec;
    std::map<int, double> minutes;
    std::optional<std::string> data;
  };
  // Each counter has pattern 0 and a maximum of 1000. Its slot ending 10:05 subtracts an earlier
  // reading, looked for from 10:00 to 10:03, from the reading at minute 605.
  auto counter = [](const char* name) {
    return TagSpec{.name = name, .kind = 1, .collection = 0, .pattern = "0", .max = 1000};
  };
  TagSpec wrap = counter("P4_wrap");
  wrap.pulse_max = 9999;
  TagSpec scaled = counter("P7_scaled");
  scaled.factor = 0.5;
  scaled.pattern = "0.0";
  // P1: 1012 - 1000 = 12. P2 has no 10:00 reading and takes 10:01: 1012 - 1003 = 9. P3 finds no
  // earlier reading and stores 0. P4 wraps at 9999: 9 up to the top and 5 after make 14. P5's 1001
  // exceeds 1000 and stores Null. P6 lacks its 10:05 reading and stores Null. P7 takes (13 - 10)
  // times 0.5 = 1.5.
  const std::vector<Case> cases = {
      {counter("P1_plain"), {{600, 1000}, {605, 1012}}, "12"},
      {counter("P2_late"), {{601, 1003}, {605, 1012}}, "9"},
      {counter("P3_none"), {{604, 1003}, {605, 1012}}, "0"},  // only 10:00 to 10:03 count
      {wrap, {{600, 9990}, {605, 5}}, "14"},
      {counter("P5_over"), {{600, 0}, {605, 1001}}, kNull},
      {counter("P6_nocurrent"), {{600, 1000}}, kNull},
      {scaled, {{600, 10}, {605, 13}}, "1.5"},
  };
  std::vector<int64_t> ids;
  Minutes m;
  for (const Case& c : cases) {
    ids.push_back(plant.AddTag(c.spec));
    m[c.spec.name] = c.minutes;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(Run(5, "2024/01/05 10:05:00"), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].spec.name);
    EXPECT_EQ(Data("D_5DAT", ids[i], "2024/01/05 10:05"), cases[i].data);
  }
  // The counter memory of the hourly aggregation is left alone.
  EXPECT_EQ(plant.CounterMemory(ids[0]), std::nullopt);
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(IntervalPassTest, CountersAtMidnightFindThePreviousDayByName) {
  struct Case {
    int minutes;
    std::map<int, double> previous_day;
    const char* data;
  };
  // At midnight the previous reading comes from the day before. For 5 minutes it is sought at
  // 23:55, then 23:54, then 23:53; for 30 minutes from 23:30 down to 23:28. Subtracted from the
  // 120 at minute 0, these give 20, 30 or 40, and a reading earlier than these minutes gives 0.
  const Case cases[] = {
      {5, {{1435, 100}, {1434, 90}}, "20"},
      {5, {{1434, 90}, {1433, 80}}, "30"},
      {5, {{1433, 80}, {1432, 70}}, "40"},
      {5, {{1432, 70}}, "0"},
      {30, {{1410, 100}, {1409, 90}}, "20"},
      {30, {{1408, 80}}, "40"},
      {30, {{1407, 70}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.data);
    // Each case builds its own plant, so the rows and files of one case never reach the next.
    test::PlantFixture p;
    // The previous day's file numbers the tags differently: the counter is
    // found by its name, not by its record number.
    const int64_t id =
        p.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0", .max = 1000});
    p.WriteRawDay(MakeDateTime(2024, 1, 5), {{"P", c.previous_day}});
    p.AddTag({.name = "A_first"});
    p.WriteRawDay(MakeDateTime(2024, 1, 6), {{"P", {{0, 120}}}});
    // The clock is set just after midnight and the argument names the 00:00 slot; the starter
    // accepts any command line.
    SetNowForTest(test::At("2024/01/06 00:00:30"));
    ASSERT_EQ(RunIntervalAggregation(IntervalBuildFor(c.minutes), "2024/01/06 00:00:00",
                                     [](const std::string&) { return true; }),
              0);
    const std::string table = c.minutes == 5 ? "D_5DAT" : "D_30DAT";
    auto rows = p.data().OpenRecordset("SELECT DATA FROM " + table + " WHERE TAG_ID = ?",
                                       db::RecordsetType::kSnapshot, {id});
    rows->MoveFirst();
    EXPECT_EQ(rows->Field("DATA").AsText(), c.data);
  }
}

TEST_F(IntervalPassTest, ACounterWithoutThePreviousDaysFileIsMissingAndTheRunGoesOn) {
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0"});
  const int64_t q = plant.AddTag({.name = "Q", .collection = 0});
  plant.WriteRawDay(MakeDateTime(2024, 1, 6), {{"P", {{0, 120}}}, {"Q", {{0, 4}}}});
  // P's previous reading lies in a day file that was never written, so its row holds Null and one
  // line names it; Q's instant reading at minute 0 is unaffected and stores 4.
  ASSERT_EQ(Run(5, "2024/01/06 00:00:30"), 0);
  EXPECT_EQ(Data("D_5DAT", p, "2024/01/06 00:00"), kNull);
  EXPECT_EQ(Data("D_5DAT", q, "2024/01/06 00:00"), "4");
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("前回値読込エラー  TAG=P"), std::string::npos) << log;
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos) << log;
  // The counter's failure does not stop the chain: the 00:00 slot still starts halfcount for the
  // same slot.
  EXPECT_EQ(started, std::vector<std::string>{"halfcount 2024/01/06 00:00:00"});
}

TEST_F(IntervalPassTest, CalculatedTagsOverTheSlotsRows) {
  const int64_t a = plant.AddTag({.name = "A", .pattern = "0"});
  const int64_t b = plant.AddTag({.name = "B", .pattern = "0"});
  const int64_t out = plant.AddTag({.name = "C_out", .max = 5});
  const auto calc = [&](const char* name, const char* formula, std::vector<int64_t> operands,
                        const char* pattern = "0.0") {
    return plant.AddTag({.name = name,
                         .kind = 5,
                         .pattern = pattern,
                         .formula = formula,
                         .operands = std::move(operands)});
  };
  // With A = 10 and B = 20, K1_sum stores 30.
  const int64_t sum = calc("K1_sum", "A+B", {a, b});
  // With operands A and 999, K2_one stores 10, A's value alone; with 999 and 0, K3_none stores
  // Null.
  const int64_t one_missing = calc("K2_one", " A + B ", {a, 999});
  const int64_t none = calc("K3_none", "A+B", {999, 0});
  // C_out's 9 exceeds its maximum of 5 and is stored as Null, so K4_out, built on it, is Null as
  // well.
  const int64_t out_only = calc("K4_out", "A*2", {out});
  // An empty formula, an incomplete one and a division by zero each store Null; the last two also
  // log a formula error line.
  const int64_t empty = calc("K5_empty", "", {a});
  const int64_t broken = calc("K6_broken", "A+", {a});
  const int64_t divide = calc("K7_divide", "A/0", {a});
  // The lower-case a still names the first operand: 10 / 3 shown with 0.00 is 3.33.
  const int64_t after = calc("K8_after", "a/3", {a}, "0.00");
  // K9_chained reads K1_sum's row written earlier in the same pass: 30 - 1 = 29.
  const int64_t chained = calc("K9_chained", "A-1", {sum});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5),
                    {{"A", {{600, 10}}}, {"B", {{600, 20}}}, {"C_out", {{600, 9}}}});

  ASSERT_EQ(Run(5, "2024/01/05 10:05:00"), 0);
  const std::vector<Expect> expected = {
      {sum, "2024/01/05 10:05", "30"},     {one_missing, "2024/01/05 10:05", "10"},
      {none, "2024/01/05 10:05", kNull},   {out_only, "2024/01/05 10:05", kNull},
      {empty, "2024/01/05 10:05", kNull},  {broken, "2024/01/05 10:05", kNull},
      {divide, "2024/01/05 10:05", kNull}, {after, "2024/01/05 10:05", "3.33"},
      {chained, "2024/01/05 10:05", "29"},
  };
  ExpectRows("D_5DAT", expected);
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("計算式エラー : TAGNAME = K6_broken"), std::string::npos) << log;
  EXPECT_NE(log.find("計算式エラー : TAGNAME = K7_divide"), std::string::npos) << log;
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos) << log;

  // A second run edits the calculated rows instead of adding others.
  const int64_t rows = RowCount("D_5DAT");
  // The rerun rewrites B's row from its raw reading before the calculated tags read the rows, so
  // the 40 put here never reaches K1_sum.
  plant.data().Execute("UPDATE D_5DAT SET DATA = 40 WHERE TAG_ID = ?", {b});
  ASSERT_EQ(Run(5, "2024/01/05 10:06:00", "2024/01/05 10:05:00"), 0);
  EXPECT_EQ(RowCount("D_5DAT"), rows);
  EXPECT_EQ(Data("D_5DAT", sum, "2024/01/05 10:05"), "30");  // B is read again: 20
}

}  // namespace
}  // namespace velmori
