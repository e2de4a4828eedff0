// Whole runs of snapcount on a small plant: the cell of every tag kind for
// the hour in progress, the hour's periods at the day's edges, counters
// measured from the hour's first minute, the roll-ups, the failure
// handler, and the hourly run replacing the values once the hour is over.

#include "snapcount/snapcount_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/log/error_log.h"
#include "core/periods/business_period.h"
#include "core/testing/layout_columns.h"
#include "core/testing/plant_fixture.h"
#include "hourly/hourly_run.h"
#include "interval/testing/interval_test_plant.h"
#include "platform/db/db_pg.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

using test::At;
using test::kNull;
using test::PlantFixture;
using test::TagSpec;
using Minutes = std::map<std::string, std::map<int, double>>;

constexpr std::chrono::milliseconds kNoPause{0};

class SnapcountRunTest : public ::testing::Test {
 protected:
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  int RunAt(const std::string& now) {
    SetNowForTest(At(now));
    return RunCurrentPointAggregation(kNoPause);
  }

  int64_t Rows(const std::string& table) {
    auto rows = plant.data().OpenRecordset("SELECT COUNT(*) AS N FROM " + table,
                                           db::RecordsetType::kSnapshot);
    rows->MoveFirst();
    return rows->Field("N").AsInteger();
  }

  int64_t CounterMemoryRows() {
    auto rows = plant.master().OpenRecordset("SELECT COUNT(*) AS N FROM パルステーブル",
                                             db::RecordsetType::kSnapshot);
    rows->MoveFirst();
    return rows->Field("N").AsInteger();
  }

  // Every row of the daily, monthly and yearly tables as text.
  static std::string ReportTables(PlantFixture& p) {
    std::string text;
    for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
      auto rows =
          p.data().OpenRecordset(std::string("SELECT * FROM ") + table + " ORDER BY TAG_ID, DATE",
                                 db::RecordsetType::kSnapshot);
      for (; !rows->Eof(); rows->MoveNext()) {
        text += table;
        for (const std::string& name : test::LayoutColumns(table)) {
          const db::Value v = rows->Field(name);
          text += " " + name + "=" + (v.IsNull() ? "<null>" : v.AsText());
        }
        text += "\n";
      }
    }
    return text;
  }

  static constexpr const char* kDayFile = "LX_RawData/20240105.dat";

  PlantFixture plant;
};

TEST(SnapSlotEndTest, TheEndOfTheHourInProgressAndItsPeriods) {
  struct Case {
    const char* now;
    int16_t day_start_hour;
    const char* slot_end;
    const char* day_key;
    int16_t hour_slot;
    const char* month_key;
    int16_t day_slot;
    const char* year_key;
    int16_t month_slot;
  };
  const Case cases[] = {
      {"2024/01/05 14:35:20", 1, "2024/01/05 15:35:00", "2024/1/5", 15, "2024/1", 5, "2024", 1},
      {"2024/01/05 00:20:00", 1, "2024/01/05 01:20:00", "2024/1/5", 1, "2024/1", 5, "2024", 1},
      // The hour 23 ends on the next calendar day and stays in today's row.
      {"2024/01/05 23:40:59", 1, "2024/01/06 00:40:00", "2024/1/5", 24, "2024/1", 5, "2024", 1},
      {"2024/02/29 23:59:59", 1, "2024/03/01 00:59:00", "2024/2/29", 24, "2024/2", 29, "2024", 2},
      {"2024/12/31 23:10:00", 1, "2025/01/01 00:10:00", "2024/12/31", 24, "2024/12", 31, "2024",
       12},
      // Before the business day's first hour: yesterday's row.
      {"2024/01/05 03:10:00", 7, "2024/01/05 04:10:00", "2024/1/4", 22, "2024/1", 4, "2024", 1},
      {"2024/01/05 23:40:00", 24, "2024/01/06 00:40:00", "2024/1/5", 1, "2024/1", 5, "2024", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    const DateTime slot_end = SnapSlotEnd(At(c.now));
    EXPECT_EQ(slot_end, At(c.slot_end));
    const BusinessPeriods p =
        ComputeBusinessPeriods(slot_end, {.day_start_hour = c.day_start_hour});
    EXPECT_EQ(p.day_key, c.day_key);
    EXPECT_EQ(p.hour_slot, c.hour_slot);
    EXPECT_EQ(p.month_key, c.month_key);
    EXPECT_EQ(p.day_slot, c.day_slot);
    EXPECT_EQ(p.year_key, c.year_key);
    EXPECT_EQ(p.month_slot, c.month_slot);
  }
}

TEST_F(SnapcountRunTest, EveryKindWritesItsCellOfTheHourInProgress) {
  const int64_t big = plant.AddTag({.name = "K_big", .pattern = "0.0"});
  const int64_t a = plant.AddTag({.name = "A_avg", .min = 0, .max = 100});
  const int64_t b = plant.AddTag({.name = "B_max", .collection = 2});
  const int64_t c = plant.AddTag({.name = "C_inst", .collection = 0});
  const int64_t d = plant.AddTag(
      {.name = "D_calc", .kind = 5, .pattern = "0.0000", .formula = "A*1000", .operands = {big}});
  const int64_t e = plant.AddTag({.name = "E_before", .kind = 9});
  const int64_t f = plant.AddTag({.name = "F_pf", .kind = 2});
  const int64_t g = plant.AddTag({.name = "G_run", .kind = 6, .collection = 4, .pattern = "0"});
  const int64_t h = plant.AddTag({.name = "H_sum", .collection = 4});
  const int64_t i = plant.AddTag({.name = "I_missing"});
  const int64_t j = plant.AddTag({.name = "J_manual", .collection = 5});
  const int64_t q = plant.AddTag({.name = "Q_range", .max = 10});

  // 14:00 to 14:35 are the hour so far; 14:36 on is already written with
  // values that would show if the window reached them.
  Minutes m;
  for (int t = 840; t < 900; ++t) {
    const bool so_far = t <= 875;
    m["A_avg"][t] = so_far ? t - 840 : 99;
    m["B_max"][t] = so_far ? t - 840 : 99;
    m["K_big"][t] = 123456.7;
    m["E_before"][t] = 3;
    m["F_pf"][t] = 0.9;
    m["G_run"][t] = so_far && t < 860 ? 1 : 0;
    m["H_sum"][t] = so_far ? 2 : 50;
    m["Q_range"][t] = 20;
  }
  m["C_inst"][874] = 7;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);

  struct Expect {
    int64_t tag;
    const char* field;
    std::optional<std::string> text;
  };
  const Expect cases[] = {
      {a, "DATA_15", "17.5"},
      {a, "TOTAL", "17.5"},
      {b, "DATA_15", "35.0"},
      {c, "DATA_15", "7.0"},
      // Kept whole: the hourly run would keep "123456700.00".
      {d, "DATA_15", "123456700.0000"},
      {e, "DATA_14", "3.0"},
      {e, "DATA_15", kNull},
      {f, "DATA_15", kNull},
      {f, "TOTAL", kNull},
      {g, "DATA_15", "20"},
      {h, "DATA_15", "72.0"},
      {i, "DATA_15", kNull},
      {j, "DATA_15", std::nullopt},
      {q, "DATA_15", "*"},
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE(std::to_string(x.tag) + " " + x.field);
    EXPECT_EQ(plant.Cell("D_DDAT", x.tag, "2024/1/5", x.field), x.text);
  }
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), "17.5");
  EXPECT_EQ(plant.Cell("D_YDAT", a, "2024", "DATA_1"), "17.5");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

// A reads its minute of the hour (15:00 missing), I its minute of the day
// (00:00 and 15:00 missing; the day before ends on 77), the counter P ten
// times its minute of the day (14:00 and 23:00 missing).
TEST_F(SnapcountRunTest, TheHourInProgressAtTheEdgesOfTheDay) {
  const int64_t a = plant.AddTag({.name = "A"});
  const int64_t in = plant.AddTag({.name = "I", .collection = 0, .pattern = "0"});
  const int64_t p =
      plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0", .max = 1e9});
  Minutes m;
  for (int t = 0; t < 1440; ++t) {
    if (t != 900) m["A"][t] = t % 60;
    if (t != 0 && t != 900) m["I"][t] = t;
    if (t != 840 && t != 1380) m["P"][t] = 10.0 * t;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant.WriteRawDay(MakeDateTime(2024, 1, 4), {{"I", {{1439, 77}}}});

  struct Case {
    const char* now;
    const char* day_start_hour;
    const char* day_key;
    const char* column;
    std::string a, i, p;
  };
  const Case cases[] = {
      // The counter's 14:00 is missing: 14:01 is its start.
      {"2024/01/05 14:35:20", "1", "2024/1/5", "DATA_15", "17.5", "875", "340"},
      // Tomorrow's slot end, today's file, today's row; the counter starts
      // at 22:59 since 23:00 is missing.
      {"2024/01/05 23:40:00", "1", "2024/1/5", "DATA_24", "20.0", "1420", "410"},
      {"2024/01/05 03:10:00", "7", "2024/1/4", "DATA_22", "5.0", "190", "100"},
      // Only 15:00 is in the window and it is not written yet.
      {"2024/01/05 15:00:30", "1", "2024/1/5", "DATA_16", kNull, "899", "0"},
      {"2024/01/05 00:00:00", "1", "2024/1/5", "DATA_1", "0.0", "77", "0"},
      {"2024/01/05 00:20:00", "1", "2024/1/5", "DATA_1", "10.0", "20", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    plant.SetConfig("Nippou", "Hour", c.day_start_hour);
    ASSERT_EQ(RunAt(c.now), 0);
    EXPECT_EQ(plant.Cell("D_DDAT", a, c.day_key, c.column), c.a);
    EXPECT_EQ(plant.Cell("D_DDAT", in, c.day_key, c.column), c.i);
    EXPECT_EQ(plant.Cell("D_DDAT", p, c.day_key, c.column), c.p);
  }
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/6", "DATE"), std::nullopt);
  EXPECT_EQ(CounterMemoryRows(), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(SnapcountRunTest, CountersAreMeasuredFromTheHoursFirstMinute) {
  struct Case {
    const char* name;
    std::map<int, double> minutes;  // 14:00 is 840, the clock's 14:35 is 875
    std::string cell;
    const char* pattern = "0";
    double max = 1000, pulse_max = 99999999, factor = 1;
  };
  const Case cases[] = {
      {"P01", {{840, 100}, {875, 130}}, "30"},
      {"P02", {{841, 100}, {875, 130}}, "30"},
      {"P03", {{843, 100}, {875, 130}}, "30"},
      // No reading in the hour's first four minutes: 0, and no line.
      {"P04", {{844, 100}, {875, 130}}, "0"},
      {"P05", {{840, 490}, {875, 5}}, "15", "0", 1000, 500},
      {"P06", {{840, 0}, {875, 11}}, "*", "0", 10},
      {"P07", {{840, 0}, {875, 10}}, "10", "0", 10},
      // Backwards by less than the resolution: 0, and no line.
      {"P08", {{840, 100.4}, {875, 100.2}}, "0"},
      // The increase of the readings as they are, 10.02; the hourly run
      // stores that of the shown readings, 1010.1 - 1000.0.
      {"P09", {{840, 1000.04}, {875, 1010.06}}, "10.0", "0.0"},
      {"P10", {{840, 10}, {875, 12}}, "1.00", "0.00", 1000, 99999999, 0.5},
      // Without a current reading the cell is left alone.
      {"P11", {{840, 100}}, kNull},
  };
  std::vector<int64_t> ids;
  Minutes m;
  for (const Case& c : cases) {
    ids.push_back(plant.AddTag({.name = c.name,
                                .kind = 1,
                                .collection = 0,
                                .pattern = c.pattern,
                                .max = c.max,
                                .factor = c.factor,
                                .pulse_max = c.pulse_max}));
    m[c.name] = c.minutes;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(plant.Cell("D_DDAT", ids[i], "2024/1/5", "DATA_15"), cases[i].cell);
  }
  EXPECT_EQ(plant.Cell("D_DDAT", ids[0], "2024/1/5", "TOTAL"), "30");
  EXPECT_EQ(CounterMemoryRows(), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(SnapcountRunTest, TheDayAndTheMonthSoFarAreRolledUp) {
  const int64_t a = plant.AddTag({.name = "A", .rollup = 0});
  const int64_t last = plant.AddTag({.name = "L", .rollup = 4});
  const int64_t before = plant.AddTag({.name = "L_before", .kind = 9, .rollup = 4});
  Minutes m;
  for (int t = 0; t < 1440; ++t) m["A"][t] = m["L"][t] = m["L_before"][t] = 2;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  // Earlier hours written by the hourly run, an earlier day of the month,
  // and the day row of a tag that has been deleted since.
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_14) VALUES (?, '2024/1/5', '10.0')",
                       {a});
  plant.data().Execute("INSERT INTO D_MDAT (TAG_ID, DATE, DATA_4) VALUES (?, '2024/1', '100.0')",
                       {a});
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, TOTAL) VALUES (9999, '2024/1/5', '1')");

  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "TOTAL"), "12.0");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), "12.0");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "TOTAL"), "112.0");
  EXPECT_EQ(plant.Cell("D_YDAT", a, "2024", "DATA_1"), "112.0");
  EXPECT_EQ(plant.Cell("D_MDAT", last, "2024/1", "DATA_5"), "2.0");
  // The hour-before tag's hour in progress lands in hour 14, its last value.
  EXPECT_EQ(plant.Cell("D_MDAT", before, "2024/1", "DATA_5"), "2.0");
  EXPECT_EQ(plant.Cell("D_YDAT", before, "2024", "DATA_1"), "2.0");
  EXPECT_EQ(plant.Cell("D_MDAT", 9999, "2024/1", "DATE"), std::nullopt);

  // A business month and year that began in the calendar month and year
  // before: 2024/1/4 is day 15 of 2023/12, month 9 of 2023.
  plant.SetConfig("Nippou", "Hour", "7");
  plant.SetConfig("Geppou", "Day", "21");
  plant.SetConfig("Nenpou", "Month", "4");
  ASSERT_EQ(RunAt("2024/01/05 03:10:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/4", "DATA_22"), "2.0");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2023/12", "DATA_15"), "2.0");
  EXPECT_EQ(plant.Cell("D_YDAT", a, "2023", "DATA_9"), "2.0");
  EXPECT_EQ(plant.Cell("D_MDAT", last, "2023/12", "DATA_15"), "2.0");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(SnapcountRunTest, TheHourlyRunReplacesTheHourInProgressOnceItIsOver) {
  plant.SetConfig("ZENKAI", "FLG", "1");  // the hourly counters from the raw data as well
  const int64_t big = plant.AddTag({.name = "K_big"});
  const int64_t a = plant.AddTag({.name = "A"});
  const int64_t d = plant.AddTag(
      {.name = "D_calc", .kind = 5, .pattern = "0.0000", .formula = "A*1000", .operands = {big}});
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0"});
  Minutes m;
  for (int t = 840; t <= 900; ++t) {
    m["A"][t] = t - 840;
    m["K_big"][t] = 123456.7;
    m["P"][t] = 10.0 * (t - 840);
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "17.5");
  EXPECT_EQ(plant.Cell("D_DDAT", d, "2024/1/5", "DATA_15"), "123456700.0000");
  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/5", "DATA_15"), "350");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), "17.5");

  SetNowForTest(At("2024/01/05 15:05:00"));
  ASSERT_EQ(RunHourlyAggregation("", kNoPause), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "29.5");
  EXPECT_EQ(plant.Cell("D_DDAT", d, "2024/1/5", "DATA_15"), "123456700.00");
  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/5", "DATA_15"), "600");
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "TOTAL"), "29.5");
  EXPECT_EQ(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), "29.5");
  EXPECT_EQ(plant.Cell("D_YDAT", a, "2024", "DATA_1"), "29.5");
}

// As in the hourly run: such a tag loses its cell, the others do not.
TEST_F(SnapcountRunTest, AStoredTextThatIsNoNumberCostsOnlyItsOwnTag) {
  const int64_t grouped = plant.AddTag({.name = "A_grouped", .pattern = "#,##0"});
  const int64_t counter =
      plant.AddTag({.name = "B_counter", .kind = 1, .collection = 0, .pattern = "#,##0"});
  const int64_t after = plant.AddTag({.name = "C_after", .pattern = "0"});
  Minutes m;
  for (int t = 840; t <= 900; ++t) {
    m["A_grouped"][t] = 1234.5;
    m["B_counter"][t] = 900 + 10.0 * (t - 840);
    m["C_after"][t] = 4;
  }
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);

  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", grouped, "2024/1/5", "DATA_15"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_DDAT", counter, "2024/1/5", "DATA_15"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_DDAT", after, "2024/1/5", "DATA_15"), "4");
  EXPECT_EQ(plant.Cell("D_MDAT", after, "2024/1", "DATA_5"), "4");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(log.find("保存エラー発生"), std::string::npos) << log;
  EXPECT_NE(log.find("データ変換エラー : TAGNAME = A_grouped ｴﾗｰ番号  13"), std::string::npos)
      << log;
  EXPECT_NE(log.find("データ変換エラー : TAGNAME = B_counter ｴﾗｰ番号  13"), std::string::npos)
      << log;
}

// A client PC that reads the day file looks at the hour so far as well
// (in the hour 23 the file is today's, though the slot ends tomorrow), and
// nothing of the retention or the backup is read.
TEST_F(SnapcountRunTest, AClientWithTheDayFileRunsAsAServerAndReadsNoStorageKeys) {
  const char* keys[][3] = {{"SERVER", "FLG", "1"},
                           {"DB", "Hozon", ""},
                           {"BackUpDB", "Flg", "1"},
                           {"BackUpDB", "Hozon", ""},
                           {"BackUpDB", "Name", "/nonexistent/backup.mdb"}};
  for (auto& k : keys) plant.SetConfig(k[0], k[1], k[2]);
  const int64_t a = plant.AddTag({.name = "A"});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"A", {{840, 4}, {1380, 6}}}});
  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  ASSERT_EQ(RunAt("2024/01/05 23:40:00"), 0);
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "4.0");
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_24"), "6.0");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

// A client's LX_RawData holds nothing unless it points at the server's.
// Without the day file of the hour in progress a client leaves the
// server's rows as they are and says which file it missed; a server
// writes the hour all the same: the calculated tag worked out again from
// the stored cell, a row for the tag that had none, the day rolled up.
TEST_F(SnapcountRunTest, AClientWithoutTheDayFileLeavesTheServersRowsAlone) {
  struct Case {
    const char* what;
    const char* server_flg;
    const char* now;
    std::function<void(PlantFixture&)> raw;  // what lies in LX_RawData
    bool client_skips;
  };
  const Case cases[] = {
      {"client, no file", "1", "2024/01/05 14:35:20", [](PlantFixture&) {}, true},
      {"client, a folder in the file's place", "1", "2024/01/05 14:35:20",
       [](PlantFixture& p) { std::filesystem::create_directories(p.Path(kDayFile)); }, true},
      // Yesterday's file is not the hour's, even just after midnight.
      {"client, only yesterday's file", "1", "2024/01/05 00:20:00",
       [](PlantFixture& p) {
         p.WriteRawDay(MakeDateTime(2024, 1, 4), {{"A", {{1439, 8}}}});
       },
       true},
      {"server, no file", "0", "2024/01/05 14:35:20", [](PlantFixture&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlantFixture p;
    p.SetConfig("SERVER", "FLG", c.server_flg);
    const int64_t a = p.AddTag({.name = "A"});
    const int64_t calc = p.AddTag(
        {.name = "C_calc", .kind = 5, .pattern = "0.0", .formula = "A*2", .operands = {a}});
    const int64_t none = p.AddTag({.name = "N_norow"});
    for (int64_t tag : {a, calc}) {
      p.data().Execute(
          "INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1, DATA_15, TOTAL, AVE) "
          "VALUES (?, '2024/1/5', '4.0', '5.0', '9.0', '4.5')",
          {tag});
    }
    p.data().Execute("INSERT INTO D_MDAT (TAG_ID, DATE, DATA_5) VALUES (?, '2024/1', '7.0')", {a});
    p.data().Execute("INSERT INTO D_YDAT (TAG_ID, DATE, DATA_1) VALUES (?, '2024', '7.0')", {a});
    c.raw(p);
    const std::string before = ReportTables(p);

    EXPECT_EQ(RunAt(c.now), 0);
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    const std::string log = p.TodaysLogText();
    if (c.client_skips) {
      EXPECT_EQ(ReportTables(p), before);
      EXPECT_EQ(log,
                ErrorLogLine(At(c.now), "現時点集計 生データファイルがないため保存していません",
                             p.Path(kDayFile).string(), kErrorLogIndex) +
                    "\r\n");
    } else {
      EXPECT_EQ(p.Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "5.0");
      EXPECT_EQ(p.Cell("D_DDAT", calc, "2024/1/5", "DATA_15"), "10.0");
      EXPECT_EQ(p.Cell("D_DDAT", none, "2024/1/5", "DATA_15"), kNull);
      EXPECT_EQ(p.Cell("D_MDAT", a, "2024/1", "DATA_5"), "9.0");
      EXPECT_EQ(p.Cell("D_YDAT", a, "2024", "DATA_1"), "9.0");
      // One line for each collected tag.
      const std::string line =
          ErrorLogLine(At(c.now), "集計 RawDataGetValueエラー発生", "", kErrorLogIndex) + "\r\n";
      EXPECT_EQ(log, line + line);
    }
  }
}

TEST_F(SnapcountRunTest, APlantWithoutRowsOfTheDayHasNothingToRollUp) {
  plant.AddTag({.name = "M_manual", .collection = 5});
  ASSERT_EQ(RunAt("2024/01/05 14:35:20"), 0);
  EXPECT_EQ(Rows("D_DDAT"), 0);
  EXPECT_EQ(Rows("D_MDAT"), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(SnapcountRunTest, FailuresAreLoggedAsTheCurrentPointRunsAndLowerTheFlag) {
  struct Case {
    const char* what;
    std::function<void(PlantFixture&)> setup;
    const char* detail;
  };
  const Case cases[] = {
      {"empty hour key", [](PlantFixture& p) { p.SetConfig("Nippou", "Hour", ""); }, "ｴﾗｰ番号  13"},
      {"month key no number", [](PlantFixture& p) { p.SetConfig("Nenpou", "Month", "April"); },
       "ｴﾗｰ番号  13"},
      {"master database missing",
       [](PlantFixture& p) {
         p.CloseDatabases();
         std::filesystem::rename(p.Path("LX_DataBase/Velmori.mdb"), p.Path("moved.mdb"));
       },
       "ｴﾗｰ番号  3024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlantFixture p;
    p.AddTag({.name = "A"});
    p.WriteRawDay(MakeDateTime(2024, 1, 5), {{"A", {{840, 4}}}});
    c.setup(p);
    EXPECT_EQ(RunAt("2024/01/05 14:35:20"), 1);
    const std::string log = p.TodaysLogText();
    EXPECT_NE(log.find("現時点集計保存エラー発生   Value:   Index:999\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  }
}

VELMORI_TEST_NEEDS(PgSnapcountRoundTripsTest, kServer);
// On a server the passes read a group's rows with one statement and send
// its writes with its commit: a run over rows that are there costs a few
// exchanges with the server per group, at most one per tag and a hundred,
// and locks only its rows: it goes on while another program holds the
// schema's write lock.
TEST(PgSnapcountRoundTripsTest, ARunTakesAtMostAnExchangePerTagAndAHundredAndLocksOnlyItsRows) {
  if (!test::EngineAvailable(test::DbEngine::kPostgres)) GTEST_SKIP() << test::kNoPgCluster;
  constexpr int kTags = 300;
  PlantFixture plant(test::DbEngine::kPostgres);
  test::AddMixedPlant(plant, kTags, MakeDateTime(2024, 1, 5));
  plant.CloseDatabases();
  const auto run = [](const char* now) {
    SetNowForTest(At(now));
    return RunCurrentPointAggregation(kNoPause);
  };
  ASSERT_EQ(run("2024/01/05 14:20:00"), 0);  // adds the rows
  const auto other = db::Database::OpenServer(plant.server()->uri(), "data");
  db::Transaction holding(*other);
  const int64_t before = db::ServerRoundTrips();
  ASSERT_EQ(run("2024/01/05 14:35:00"), 0);
  const int64_t round_trips = db::ServerRoundTrips() - before;
  SetNowForTest(DateTime{-1});
  EXPECT_LE(round_trips, kTags + 100);
}

}  // namespace
}  // namespace velmori
