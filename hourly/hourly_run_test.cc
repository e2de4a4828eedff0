// The hourly run on a small plant: the cells of every tag kind, counters,
// roll-ups, purge, backup copy and the failure paths.

#include "hourly/hourly_run.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/config/config.h"
#include "core/databases/schema.h"
#include "core/periods/purge_key.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db_pg.h"
#include "platform/profile/profile_cache.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

using test::PlantFixture;
using test::TagSpec;
using Minutes = std::map<std::string, std::map<int, double>>;

constexpr std::chrono::milliseconds kNoPause{0};
const std::string kNull = "<null>";

class HourlyRunTest : public ::testing::Test {
 protected:
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  // Runs with the clock at `now` (no argument) or with `argument`.
  int RunAt(const std::string& now, const std::string& argument = "") {
    DateTime t;
    EXPECT_TRUE(ParseDateTime(now, &t)) << now;
    SetNowForTest(t);
    return RunHourlyAggregation(argument, kNoPause);
  }

  PlantFixture plant;
};

TEST_F(HourlyRunTest, EveryCollectedKindWritesItsHour) {
  TagSpec avg{.name = "A_avg", .min = 0, .max = 100};
  TagSpec over{.name = "B_over", .collection = 2, .min = 0, .max = 50};
  TagSpec at_max{.name = "C_atmax", .collection = 0, .min = 0, .max = 42};
  TagSpec calc{.name = "D_calc", .kind = 5};
  TagSpec power{.name = "E_pf", .kind = 2};
  TagSpec before{.name = "F_before", .kind = 9};
  TagSpec run_time{.name = "G_run", .kind = 6, .collection = 4, .pattern = "0"};
  TagSpec manual{.name = "H_manual", .collection = 5};
  TagSpec missing{.name = "I_missing"};
  TagSpec inverted{.name = "J_inverted", .min = 10, .max = 5};
  TagSpec kept{.name = "K_kept"};
  const int64_t a = plant.AddTag(avg), b = plant.AddTag(over), c = plant.AddTag(at_max);
  const int64_t d = plant.AddTag(calc), e = plant.AddTag(power), f = plant.AddTag(before);
  const int64_t g = plant.AddTag(run_time), h = plant.AddTag(manual);
  const int64_t i = plant.AddTag(missing), j = plant.AddTag(inverted), k = plant.AddTag(kept);

  Minutes m;
  for (int t = 600; t < 660; ++t) {
    m["A_avg"][t] = t % 2 ? 20 : 10;
    m["B_over"][t] = t - 600;  // max 59
    m["E_pf"][t] = 0.9;
    m["F_before"][t] = 3;
    m["G_run"][t] = t < 630 ? 1 : 0;
    m["J_inverted"][t] = 7;
  }
  m["C_atmax"][660] = 42;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  // An earlier text of the hour stays when this run finds no value.
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11, TOTAL) VALUES (?, ?, ?, ?)",
                       {k, "2024/1/5", "7.0", "7.0"});

  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);

  struct Expect {
    int64_t tag;
    const char* field;
    std::optional<std::string> text;
  };
  // clang-format off
  const Expect cases[] = {
      {a, "DATA_11", "15.0"}, {a, "TOTAL", "15.0"}, {a, "AVE", "15.0"},
      {b, "DATA_11", "*"},    {b, "TOTAL", ""} /* a single "*": no summary */,
      {c, "DATA_11", "42.0"}, {d, "DATA_11", ""} /* calculated, no formula */,
      {e, "DATA_11", kNull},  {e, "TOTAL", kNull},
      {f, "DATA_10", "3.0"},  {f, "DATA_11", kNull},
      {g, "DATA_11", "30"},   {h, "DATA_11", std::nullopt},
      {i, "DATA_11", kNull},  {i, "TOTAL", kNull},
      {j, "DATA_11", "*"},    {k, "DATA_11", "7.0"}, {k, "TOTAL", "7.0"},
  };
  // clang-format on
  for (const Expect& x : cases) {
    SCOPED_TRACE(std::to_string(x.tag) + " " + x.field);
    EXPECT_EQ(plant.Cell("D_DDAT", x.tag, "2024/1/5", x.field), x.text);
  }
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

TEST_F(HourlyRunTest, HourBeforeTagAtTheFirstHourCompletesThePreviousDay) {
  plant.SetConfig("Nippou", "Hour", "8");
  const int64_t f = plant.AddTag({.name = "F_before", .kind = 9});
  const int64_t g = plant.AddTag({.name = "G_before", .kind = 9});
  Minutes m;
  for (int t = 420; t < 480; ++t) m["F_before"][t] = m["G_before"][t] = 5;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_23) VALUES (?, ?, ?)",
                       {f, "2024/1/4", "1.0"});

  ASSERT_EQ(RunAt("2024/01/05 08:10:00", "2024/01/05 08:00:00"), 0);

  EXPECT_EQ(plant.Cell("D_DDAT", f, "2024/1/4", "DATA_24"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", f, "2024/1/4", "TOTAL"), "6.0");
  EXPECT_EQ(plant.Cell("D_DDAT", f, "2024/1/5", "DATA_1"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", f, "2024/1/5", "TOTAL"), kNull);
  // Without a row of the previous day none is made.
  EXPECT_EQ(plant.Cell("D_DDAT", g, "2024/1/4", "DATA_24"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_DDAT", g, "2024/1/5", "DATA_1"), kNull);
}

// In the business day's first hour an hour-before tag has no value of the
// new day yet: the month's cell of the day stays empty and the year keeps
// the month's last value so far.
TEST_F(HourlyRunTest, AnHourBeforeTagsLastValueAtTheFirstHourIsTheMonthsLatest) {
  plant.SetConfig("Nippou", "Hour", "8");
  plant.SetConfig("Geppou", "Day", "1");
  plant.SetConfig("Nenpou", "Month", "1");
  const int64_t h = plant.AddTag({.name = "H_before", .kind = 9, .rollup = 4});
  Minutes m;
  for (int t = 420; t < 480; ++t) m["H_before"][t] = 5;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.data().Execute("INSERT INTO D_MDAT (TAG_ID, DATE, DATA_3, DATA_4) VALUES (?, ?, ?, ?)",
                       {h, "2024/1", "2.0", "3.0"});

  ASSERT_EQ(RunAt("2024/01/05 08:10:00", "2024/01/05 08:00:00"), 0);
  EXPECT_EQ(plant.Cell("D_MDAT", h, "2024/1", "DATA_5"), kNull);
  EXPECT_EQ(plant.Cell("D_YDAT", h, "2024", "DATA_1"), "3.0");
}

// An hour of 2024/1/5 run again once the day and later days of the month
// are done: the month's cell of the day keeps the day's last hour (an
// hour-before tag's hour 23, its hour 24 coming with the next day's first
// run), and the year's cell the month's last day, as the runs in order
// left them.
TEST_F(HourlyRunTest, AnEarlierHourRunAgainLeavesTheLastValuesOfTheDayAndTheMonth) {
  struct Case {
    int16_t kind;
    const char* hour_cell;  // the cell the run writes
    std::string month_cell;
  };
  const Case cases[] = {{0, "DATA_10", "24"}, {9, "DATA_9", "23"}};
  std::vector<int64_t> ids;
  Minutes m;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(c.kind);
    ids.push_back(plant.AddTag({.name = name, .kind = c.kind, .rollup = 4, .pattern = "0"}));
    for (int t = 540; t < 600; ++t) m[name][t] = 99;  // hour ending 10:00
    // Every hour of the day done, hour n holding n.
    std::string columns = "TAG_ID, DATE", marks = "?, '2024/1/5'";
    std::vector<db::Value> values{ids.back()};
    for (int slot = 1; slot <= 24; ++slot) {
      columns += ", DATA_" + std::to_string(slot);
      marks += ", ?";
      values.emplace_back(std::to_string(slot));
    }
    plant.data().Execute("INSERT INTO D_DDAT (" + columns + ") VALUES (" + marks + ")", values);
    plant.data().Execute(
        "INSERT INTO D_MDAT (TAG_ID, DATE, DATA_5, DATA_9, DATA_10) VALUES (?, '2024/1', ?, ?, ?)",
        {ids.back(), c.month_cell, "8", "7"});
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/11 00:30:00", "2024/01/05 10:00:00"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].kind);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", cases[i].hour_cell), "99");
    EXPECT_EQ(plant.Cell("D_MDAT", ids[i], "2024/1", "DATA_5"), cases[i].month_cell);
    EXPECT_EQ(plant.Cell("D_YDAT", ids[i], "2024", "DATA_1"), "7");
  }
}

// Counter tags: readings at 10:00 and 11:00 of one day; the first run (for
// 10:00) seeds the memory, the second gives the hour's increase.
TEST_F(HourlyRunTest, PulseCountersFollowTheirMemory) {
  struct Case {
    TagSpec spec;
    double previous, current;
    const char* first_cell;   // at 10:00
    const char* second_cell;  // at 11:00
  };
  // clang-format off
  const Case cases[] = {
      {{.name = "P1_first", .kind = 1, .collection = 0, .max = 1000}, 1234.56, 1240.10, "0.0", "5.5"},
      {{.name = "P2_second", .kind = 1, .collection = 0, .pattern = "0", .max = 1000}, 100.4, 100.2, "0", "0"},
      {{.name = "P3_up", .kind = 1, .collection = 0, .pattern = "0", .max = 1000}, 100.4, 100.6, "0", "1"},
      {{.name = "P4_wrap", .kind = 1, .collection = 0, .pattern = "0", .max = 1000, .pulse_max = 500}, 490, 5, "0", "15"},
      {{.name = "P5_limit", .kind = 1, .collection = 0, .pattern = "0", .max = 10}, 0, 11, "0", "*"},
      {{.name = "P6_at_limit", .kind = 1, .collection = 0, .pattern = "0", .max = 10}, 0, 10, "0", "10"},
      {{.name = "P7_factor", .kind = 1, .collection = 0, .pattern = "0.00", .max = 1000, .factor = 0.5}, 10, 12, "0.00", "1.00"},
  };
  // clang-format on
  std::vector<int64_t> ids;
  Minutes m;
  for (const Case& c : cases) {
    ids.push_back(plant.AddTag(c.spec));
    m[c.spec.name][600] = c.previous;
    m[c.spec.name][660] = c.current;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 10:05:00"), 0);
  ASSERT_EQ(RunAt("2024/01/05 11:05:00"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].spec.name);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_10"), cases[i].first_cell);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_11"), cases[i].second_cell);
  }
  EXPECT_EQ(plant.CounterMemory(ids[0]), "1240.1");
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("パルステーブル空  TAG=P1_first   Value:   Index:999"), std::string::npos);
  EXPECT_NE(log.find("前回値フィールド無し  TAG=P2_second"), std::string::npos);
  EXPECT_NE(
      log.find("通常積算処理：積算タグが負になっている TAG=P2_second PalsData=100.2   Value:100.4"),
      std::string::npos);

  // The same hour again (the chain and a scheduler both started it): the
  // increases stay, measured from the raw data, and the memory stays.
  ASSERT_EQ(RunAt("2024/01/05 11:20:00"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].spec.name);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_11"), cases[i].second_cell);
  }
  EXPECT_EQ(plant.CounterMemory(ids[0]), "1240.1");
}

TEST_F(HourlyRunTest, CounterMemoryKeepsEveryIntegerDigit) {
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0});
  const int64_t q = plant.AddTag({.name = "Q", .kind = 1, .collection = 0});
  Minutes m;
  m["P"][660] = 123456.7890123;
  m["Q"][660] = 12345678901234.5;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  ASSERT_EQ(RunAt("2024/01/05 11:05:00"), 0);
  EXPECT_EQ(plant.CounterMemory(p), "123456.78901");
  EXPECT_EQ(plant.CounterMemory(q), "12345678901234.5");
}

TEST_F(HourlyRunTest, ReaggregationTakesThePreviousReadingFromRawDataAndLeavesTheMemory) {
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0"});
  const int64_t late = plant.AddTag({.name = "Z_after", .collection = 0, .pattern = "0"});
  Minutes m;
  m["P"][600] = 100;
  m["P"][660] = 130;
  m["P"][0] = 7;
  m["Z_after"][0] = 4;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.master().Execute("INSERT INTO パルステーブル (TAG_ID, data) VALUES (?, ?)", {p, "5"});

  ASSERT_EQ(RunAt("2024/01/06 09:00:00", "2024/01/05 11:00:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/5", "DATA_11"), "30");
  EXPECT_EQ(plant.CounterMemory(p), "5");

  // Midnight needs the previous day's file, which does not exist: the
  // counter gets no value, one line says why, and the run goes on.
  ASSERT_EQ(RunAt("2024/01/06 09:00:00", "2024/01/05 00:00:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/4", "DATA_24"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", late, "2024/1/4", "DATA_24"), "4");
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("前回値読込エラー  TAG=P"), std::string::npos);
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos);
}

TEST_F(HourlyRunTest, DayRollsIntoMonthAndMonthIntoYearByRollupKind) {
  plant.SetConfig("Nippou", "Hour", "8");
  plant.SetConfig("Geppou", "Day", "21");
  plant.SetConfig("Nenpou", "Month", "4");
  // 2024-01-05 10:00: business day 2024/1/5 hour 3, month 2023/12 day 16,
  // year 2023 month 9.
  struct Case {
    int16_t rollup;
    int16_t kind;
    std::string month_cell, month_total, year_cell;
  };
  const Case cases[] = {
      {0, 0, "6", "6", "6"},
      {1, 0, "3", "3", "3"},
      {2, 0, "4", "4", "4"},
      {3, 0, "2", "2", "2"},
      {4, 0, "4", "4", "4"},
      {7, 0, kNull, "", kNull},
      // An hour-before tag's hour 3 is still empty: its last value is hour 2.
      {4, 9, "4", "4", "4"},
      // A power-factor tag's rows get the column but no summaries.
      {0, 2, "5", kNull, kNull},
  };
  std::vector<int64_t> ids;
  Minutes m;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "T" + std::to_string(i);
    ids.push_back(plant.AddTag(
        {.name = name, .kind = cases[i].kind, .rollup = cases[i].rollup, .pattern = "0"}));
    for (int t = 480; t < 540; ++t) m[name][t] = 2;  // hour ending 9:00, slot 2
    for (int t = 540; t < 600; ++t) m[name][t] = 4;  // hour ending 10:00, slot 3
    if (cases[i].kind == 2) {
      plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, TOTAL) VALUES (?, ?, ?)",
                           {ids.back(), "2024/1/5", "5"});
    }
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  // A day row of a tag that no longer exists is not rolled up.
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, TOTAL) VALUES (9999, '2024/1/5', '1')");

  ASSERT_EQ(RunAt("2024/01/05 09:05:00"), 0);
  ASSERT_EQ(RunAt("2024/01/05 10:05:00"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plant.Cell("D_MDAT", ids[i], "2023/12", "DATA_16"), cases[i].month_cell);
    EXPECT_EQ(plant.Cell("D_MDAT", ids[i], "2023/12", "TOTAL"), cases[i].month_total);
    EXPECT_EQ(plant.Cell("D_YDAT", ids[i], "2023", "DATA_9"), cases[i].year_cell);
  }
  EXPECT_EQ(plant.Cell("D_MDAT", 9999, "2023/12", "DATA_16"), std::nullopt);
}

TEST_F(HourlyRunTest, PurgeDeletesOneExpiredKeyPerTable) {
  plant.SetConfig("DB", "Hozon", "1");
  const int64_t t = plant.AddTag({.name = "T"});
  plant.WriteRawDay(MakeDateTime(2024, 3, 1), {{"T", {{600, 1.0}}}});
  const char* rows[][2] = {{"D_DDAT", "2023/3/2"}, {"D_DDAT", "2023/3/3"}, {"D_MDAT", "2023/3"},
                           {"D_MDAT", "2023/4"},   {"D_YDAT", "2022"},     {"D_YDAT", "2023"}};
  for (auto& r : rows) {
    plant.data().Execute(std::string("INSERT INTO ") + r[0] + " (TAG_ID, DATE) VALUES (?, ?)",
                         {t, r[1]});
  }
  ASSERT_EQ(RunAt("2024/03/01 11:05:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", t, "2023/3/2", "DATE"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_DDAT", t, "2023/3/3", "DATE"), "2023/3/3");
  EXPECT_EQ(plant.Cell("D_MDAT", t, "2023/3", "DATE"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_MDAT", t, "2023/4", "DATE"), "2023/4");
  // The yearly report printed at the start of a business year still needs
  // the year before, so one year of retention keeps it.
  EXPECT_EQ(plant.Cell("D_YDAT", t, "2022", "DATE"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_YDAT", t, "2023", "DATE"), "2023");
}

TEST_F(HourlyRunTest, BackupGetsTheHourTheSummariesAndTheHourBeforeCell) {
  auto backup = db::Database::Create(plant.Path("backup.mdb").string());
  CreateDataSchema(*backup);
  plant.SetConfig("BackUpDB", "Flg", "1");
  plant.SetConfig("BackUpDB", "Name", plant.Path("backup.mdb").string());
  const int64_t a = plant.AddTag({.name = "A"});
  const int64_t n = plant.AddTag({.name = "N_missing"});
  const int64_t f = plant.AddTag({.name = "F_before", .kind = 9});
  Minutes m;
  for (int t = 600; t < 660; ++t) m["A"][t] = m["F_before"][t] = 2;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  backup->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_3, DATA_11) VALUES (?, ?, ?, ?)",
                  {a, "2024/1/5", "9.0", "old"});
  backup->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                  {n, "2024/1/5", "old"});

  ASSERT_EQ(RunAt("2024/01/05 11:05:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_11", backup.get()), "2.0");
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_3", backup.get()), "9.0");
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "TOTAL", backup.get()), "2.0");
  EXPECT_EQ(plant.Cell("D_DDAT", n, "2024/1/5", "DATA_11", backup.get()), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", f, "2024/1/5", "DATA_10", backup.get()), "2.0");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "DATA_5", backup.get()), "2.0");
  EXPECT_EQ(plant.Cell("D_YDAT", a, "2024", "DATA_1", backup.get()), "2.0");
}

TEST_F(HourlyRunTest, FailuresAreLoggedAndResetTheFlag) {
  struct Case {
    const char* what;
    std::function<void(PlantFixture&)> setup;
    const char* argument;
    const char* phase_line;
    const char* detail;
    // The value of both lines: what re-runs the hour.
    const char* slot = "集計 2024/01/05 11:00:00";
  };
  const Case cases[] = {
      {"empty hour key", [](PlantFixture& p) { p.SetConfig("Nippou", "Hour", ""); }, "",
       "ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  13"},
      {"overflowing key", [](PlantFixture& p) { p.SetConfig("DB", "Hozon", "40000"); }, "",
       "ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  6"},
      {"not a date", [](PlantFixture&) {}, "yesterday", "ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  13",
       "集計 yesterday"},

      {"backup unreachable",
       [](PlantFixture& p) {
         p.SetConfig("BackUpDB", "Flg", "1");
         p.SetConfig("BackUpDB", "Name", "/nonexistent/backup.mdb");
       },
       "", "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生", "ｴﾗｰ番号 "},
      {"backup on without a path", [](PlantFixture& p) { p.SetConfig("BackUpDB", "Flg", "1"); }, "",
       "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生",
       "ｴﾗｰ番号  3024DAO.Workspace でｴﾗｰが発生しました。\r[BackUpDB] Name is empty"},
      // A server named as libpq's keyword=value text, which may carry a
      // password: refused, and never shown.
      {"master named by a connection text",
       [](PlantFixture& p) {
         p.SetConfig("DB", "Name", "host=plant-db user=velmori password=s3cret dbname=velmori");
       },
       "", "ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  3024DAO.Database でｴﾗｰが発生しました。"},
      {"backup named by a connection text",
       [](PlantFixture& p) {
         p.SetConfig("BackUpDB", "Flg", "1");
         p.SetConfig("BackUpDB", "Name", "host = plant-db password = s3cret");
       },
       "", "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生", "ｴﾗｰ番号  3024DAO.Database でｴﾗｰが発生しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlantFixture p;
    const int64_t t = p.AddTag({.name = "T"});
    p.WriteRawDay(MakeDateTime(2024, 1, 5), {{"T", {{600, 1.0}}}});
    c.setup(p);
    EXPECT_EQ(RunAt("2024/01/05 11:05:00", c.argument), 1);
    const std::string log = p.TodaysLogText();
    const std::string value = std::string("   Value:") + c.slot + "   Index:999\r\n";
    EXPECT_NE(log.find(std::string(c.phase_line) + value), std::string::npos) << log;
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
    size_t lines = 0;
    for (size_t at = log.find(value); at != std::string::npos; at = log.find(value, at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("plant-db"), std::string::npos) << log;
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    const bool main_phase = std::string(c.phase_line).find("ﾒｲﾝ") == 0;
    EXPECT_EQ(p.Cell("D_DDAT", t, "2024/1/5", "DATA_11"),
              main_phase ? std::nullopt : std::optional<std::string>("1.0"));
  }
}

// A stored text that cannot be converted costs its own tag's cell and one
// line; the tags after it, the roll-ups and the exit status stay as they
// would be without it.
TEST_F(HourlyRunTest, AStoredTextThatIsNoNumberCostsOnlyItsOwnTag) {
  // "#,##0" stores 1,235, which the row's summary cannot read back.
  const int64_t grouped = plant.AddTag({.name = "A_grouped", .pattern = "#,##0"});
  const int64_t typed = plant.AddTag({.name = "B_typed"});
  const int64_t counter = plant.AddTag({.name = "C_counter", .kind = 1, .collection = 0});
  const int64_t month = plant.AddTag({.name = "D_month"});
  const int64_t later = plant.AddTag({.name = "E_later"});
  const int64_t calc =
      plant.AddTag({.name = "G_calc", .kind = 5, .formula = "A", .operands = {later}});
  const int64_t limit = plant.AddTag({.name = "H_limit"});
  const int64_t last = plant.AddTag({.name = "I_last"});
  plant.master().Execute("UPDATE M_TAG SET 最小値 = 'abc' WHERE TAG_ID = ?", {limit});
  plant.master().Execute("INSERT INTO パルステーブル (TAG_ID, data) VALUES (?, ?)",
                         {counter, "100"});
  for (int64_t id : {typed, counter, calc}) {
    plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_3) VALUES (?, ?, ?)",
                         {id, "2024/1/5", "abc"});
  }
  plant.data().Execute("INSERT INTO D_MDAT (TAG_ID, DATE, DATA_2) VALUES (?, ?, ?)",
                       {month, "2024/1", "abc"});
  Minutes m;
  for (int t = 600; t < 660; ++t) {
    m["A_grouped"][t] = 1234.5;
    for (const char* name : {"B_typed", "D_month", "E_later", "H_limit"}) m[name][t] = 5;
    m["I_last"][t] = 9;
  }
  m["C_counter"][660] = 1600;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 11:05:00"), 0);

  EXPECT_EQ(plant.Cell("D_DDAT", grouped, "2024/1/5", "DATA_11"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_DDAT", typed, "2024/1/5", "DATA_11"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", counter, "2024/1/5", "DATA_11"), kNull);
  EXPECT_EQ(plant.CounterMemory(counter), "100");  // stored with its cell or not at all
  EXPECT_EQ(plant.Cell("D_DDAT", month, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_MDAT", month, "2024/1", "DATA_5"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", calc, "2024/1/5", "DATA_11"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", limit, "2024/1/5", "DATA_11"), std::nullopt);
  for (auto [id, text] : {std::pair{later, "5.0"}, std::pair{last, "9.0"}}) {
    EXPECT_EQ(plant.Cell("D_DDAT", id, "2024/1/5", "DATA_11"), text);
    EXPECT_EQ(plant.Cell("D_DDAT", id, "2024/1/5", "TOTAL"), text);
    EXPECT_EQ(plant.Cell("D_MDAT", id, "2024/1", "DATA_5"), text);
    EXPECT_EQ(plant.Cell("D_YDAT", id, "2024", "DATA_1"), text);
  }
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");

  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(log.find("ﾒｲﾝDB"), std::string::npos) << log;
  const char* lines[] = {
      "データ変換エラー : TAGNAME = A_grouped ｴﾗｰ番号  13 でｴﾗｰが発生しました。\r"
      "型が一致しません。 (1,235)   Value:   Index:999\r\n",
      "データ変換エラー : TAGNAME = B_typed ｴﾗｰ番号  13",
      "データ変換エラー : TAGNAME = C_counter ｴﾗｰ番号  13",
      "データ変換エラー : TAGNAME = D_month ｴﾗｰ番号  13",
      "データ変換エラー : TAGNAME = G_calc ｴﾗｰ番号  13",
      "データ変換エラー : TAGNAME = H_limit ｴﾗｰ番号  13DAO.Field でｴﾗｰが発生しました。\r"
      "Type mismatch: 'abc' is no number",
  };
  for (const char* line : lines)
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  size_t count = 0;
  for (size_t at = log.find("データ変換エラー"); at != std::string::npos;
       at = log.find("データ変換エラー", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, std::size(lines)) << log;
}

// One mistyped digit must not aggregate an hour that has not come, nor
// purge by the retention rule the rows of the years before it.
TEST_F(HourlyRunTest, AnHourArgumentBeyondTheHourInProgressIsRefusedAndNothingPurged) {
  struct Case {
    const char* argument;
    int status;
    const char* detail;          // of a refused argument
    const char* slot = nullptr;  // as its lines name it
  };
  const Case cases[] = {
      {"2034/03/28 02:00:00", 1,
       "ｴﾗｰ番号  5 でｴﾗｰが発生しました。\rプロシージャの呼び出し、または引数が不正です。 "
       "(2034/03/28 02:00:00 : 2024/03/28 03:00:00 より後の枠です)",
       "2034/03/28 02:00:00"},
      {"2024/03/28 04:00:00", 1, "ｴﾗｰ番号  5 ", "2024/03/28 04:00:00"},
      // A year typed with two digits, and one that the keys cannot hold
      // with the years a purge reaches back.
      {"24/03/28 02:00:00", 1,
       "ｴﾗｰ番号  13 でｴﾗｰが発生しました。\r型が一致しません。 "
       "(24/03/28 02:00:00 : 年は 100 から 9999 までです)",
       "0024/03/28 02:00:00"},
      {"0099/12/31 23:59:00", 1, "ｴﾗｰ番号  13 ", "0099/12/31 23:00:00"},
      // The hour in progress (only its date and hour count) may be named.
      {"2024/03/28 03:00:00", 0, nullptr},
      {"2024/03/28 03:59:59", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    PlantFixture p;
    p.SetConfig("DB", "Hozon", "10");
    const int64_t t = p.AddTag({.name = "T"});
    p.WriteRawDay(MakeDateTime(2024, 3, 28), {{"T", {{150, 1.0}}}});
    // The keys a run of 2034/03/28 would purge.
    const std::pair<const char*, std::string> kept[] = {{"D_DDAT", ExpiredDayKey("2034/3/28", 10)},
                                                        {"D_MDAT", ExpiredMonthKey("2034/3", 10)},
                                                        {"D_YDAT", ExpiredYearKey("2034", 10)}};
    for (const auto& [table, key] : kept) {
      p.data().Execute(std::string("INSERT INTO ") + table + " (TAG_ID, DATE) VALUES (?, ?)",
                       {t, key});
    }

    EXPECT_EQ(RunAt("2024/03/28 02:05:00", c.argument), c.status);
    const std::string log = p.TodaysLogText();
    if (c.detail != nullptr) {
      EXPECT_NE(log.find(std::string("ﾒｲﾝDBの集計保存エラー発生   Value:集計 ") + c.slot +
                         "   Index:999\r\n"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find(c.detail), std::string::npos) << log;
      EXPECT_EQ(p.Cell("D_DDAT", t, "2024/3/28", "DATA_3"), std::nullopt);
    } else {
      EXPECT_EQ(log, "");
      EXPECT_EQ(p.Cell("D_DDAT", t, "2024/3/28", "DATA_3"), "1.0");
    }
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    for (const auto& [table, key] : kept) {
      EXPECT_EQ(p.Cell(table, t, key, "DATE"), key) << table;
    }
  }
}

TEST_F(HourlyRunTest, AClientEndsAtOnceWithTheFlagDown) {
  plant.SetConfig("SERVER", "FLG", "1");
  plant.SetConfig("Nippou", "Hour", "");  // never read
  EXPECT_EQ(RunAt("2024/01/05 11:05:00"), 0);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

}  // namespace
}  // namespace velmori

namespace velmori {
namespace {

TEST_F(HourlyRunTest, ACounterCellThatCannotBeStoredLeavesTheMemoryAsItWas) {
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0"});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"P", {{600, 100}, {660, 130}}}});
  ASSERT_EQ(RunAt("2024/01/05 10:05:00"), 0);
  // The daily table refuses the next write, as a full disk would.
  plant.data().Execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON D_DDAT BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(RunAt("2024/01/05 11:05:00"), 1);
  EXPECT_EQ(plant.CounterMemory(p), "100");
  plant.data().Execute("DROP TRIGGER refuse");
  ASSERT_EQ(RunAt("2024/01/05 11:10:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/5", "DATA_11"), "30");
  EXPECT_EQ(plant.CounterMemory(p), "130");
}

// The run of 11:00 fails before the memory moves and the hour is
// aggregated again from the raw data: the run of 12:00 books only its own
// hour, also across a wrap. A counter without a raw reading at 11:00 has no
// hour 11, and hour 12 covers both from the memory, as always.
TEST_F(HourlyRunTest, AnHourAfterAFailedRunBooksOnlyItsOwnIncrease) {
  struct Case {
    TagSpec spec;
    std::map<int, double> readings;
    std::string hour_11, hour_12, total;
  };
  const Case cases[] = {
      {{.name = "P_plain", .kind = 1, .collection = 0, .pattern = "0", .max = 1000},
       {{600, 100}, {660, 130}, {720, 175}},
       "30",
       "45",
       "75"},
      {{.name = "P_wrap",
        .kind = 1,
        .collection = 0,
        .pattern = "0",
        .max = 1000,
        .pulse_max = 200},
       {{600, 150}, {660, 190}, {720, 15}},
       "40",
       "25",
       "65"},
      {{.name = "P_gap", .kind = 1, .collection = 0, .pattern = "0", .max = 1000},
       {{600, 100}, {720, 175}},
       kNull,
       "75",
       "75"},
  };
  std::vector<int64_t> ids;
  Minutes m;
  for (const Case& c : cases) {
    ids.push_back(plant.AddTag(c.spec));
    m[c.spec.name] = c.readings;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  ASSERT_EQ(RunAt("2024/01/05 10:05:00"), 0);
  plant.data().Execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON D_DDAT BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(RunAt("2024/01/05 11:05:00"), 1);
  plant.data().Execute("DROP TRIGGER refuse");
  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);
  ASSERT_EQ(RunAt("2024/01/05 12:05:00"), 0);

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].spec.name);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_11"), cases[i].hour_11);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_12"), cases[i].hour_12);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "TOTAL"), cases[i].total);
    EXPECT_EQ(plant.Cell("D_MDAT", ids[i], "2024/1", "DATA_5"), cases[i].total);
  }
  EXPECT_EQ(plant.CounterMemory(ids[0]), "175");
}

// A run asks its configuration key by key. The file is read from the disk
// by the two writes of the running flag, which keep its other lines, and by
// nothing else: every key comes from what was read.
TEST_F(HourlyRunTest, TheConfigurationFileIsReadOnlyByTheFlagsWrites) {
  plant.AddTag({.name = "A"});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"A", {{600, 1.0}}}});
  int reads = 0;
  SetProfileReadProbeForTest([&](const std::string& path) {
    if (path == ConfigFilePath().string()) ++reads;
  });
  const int status = RunAt("2024/01/05 11:05:00");
  SetProfileReadProbeForTest(nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
  EXPECT_EQ(reads, 2);
}

// A file larger than any configuration is refused: the run fails with a
// line that says so, and neither reads nor rewrites the file.
TEST_F(HourlyRunTest, AConfigurationFileTooLargeFailsTheRunAndSaysSo) {
  const std::string ini =
      plant.Read("VELMORI.ini") + "[Junk]\r\nLine=" + std::string(kMaxProfileBytes, 'x') + "\r\n";
  plant.Write("VELMORI.ini", ini);
  EXPECT_EQ(RunAt("2024/01/05 11:05:00"), 1);
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("ﾒｲﾝDBの集計保存エラー発生   Value:集計 2024/01/05 11:00:00"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ｴﾗｰ番号  75ProfileGetString でｴﾗｰが発生しました。\r" +
                     ConfigFilePath().string() + " is " + std::to_string(ini.size()) +
                     " bytes long, more than the 1048576 bytes a configuration file may hold"),
            std::string::npos)
      << log;
  // The flag cannot be written into it either, which is said as always.
  EXPECT_NE(log.find("SYUKEI FLG書込みエラー発生   Value:1"), std::string::npos) << log;
  EXPECT_NE(log.find("SYUKEI FLG書込みエラー発生   Value:0"), std::string::npos) << log;
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);
}

TEST_F(HourlyRunTest, APlantWithoutRowsOfTheDayHasNothingToRollUpOrCopy) {
  auto backup = db::Database::Create(plant.Path("backup.mdb").string());
  CreateDataSchema(*backup);
  plant.SetConfig("BackUpDB", "Flg", "1");
  plant.SetConfig("BackUpDB", "Name", plant.Path("backup.mdb").string());
  plant.AddTag({.name = "M_manual", .collection = 5});
  EXPECT_EQ(RunAt("2024/01/05 11:05:00"), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

VELMORI_TEST_NEEDS(PgHourlyRoundTripsTest, kServer);
// On a server the passes read a group's rows with one statement and send
// its writes with its commit, one statement per table: an hour of a plant
// whose rows are there costs at most three exchanges with the server and
// three statements per tag, whatever the kinds, and locks only its rows:
// it goes on while another program holds the schema's write lock.
TEST(PgHourlyRoundTripsTest,
     AnHourTakesAtMostThreeExchangesAndStatementsPerTagAndLocksOnlyItsRows) {
  if (!test::EngineAvailable(test::DbEngine::kPostgres)) GTEST_SKIP() << test::kNoPgCluster;
  constexpr int kTags = 1000;
  PlantFixture plant(test::DbEngine::kPostgres);
  const int64_t previous = test::AddMixedPlant(plant, kTags, MakeDateTime(2024, 1, 5));
  plant.CloseDatabases();
  const auto run = [](const char* now) {
    DateTime t;
    ParseDateTime(now, &t);
    SetNowForTest(t);
    return RunHourlyAggregation("", kNoPause);
  };
  ASSERT_EQ(run("2024/01/05 10:05:00"), 0);  // adds the rows
  const auto other = db::Database::OpenServer(plant.server()->uri(), "data");
  db::Transaction holding(*other);
  const int64_t before = db::ServerRoundTrips();
  const int64_t statements_before = db::ServerStatements();
  ASSERT_EQ(run("2024/01/05 11:05:00"), 0);
  const int64_t round_trips = db::ServerRoundTrips() - before;
  const int64_t statements = db::ServerStatements() - statements_before;
  SetNowForTest(DateTime{-1});
  EXPECT_LE(round_trips, 3 * kTags);
  EXPECT_LE(statements, 3 * kTags);
  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", previous, "2024/1/5", "DATA_11"), "55.0");
}

}  // namespace
}  // namespace velmori
