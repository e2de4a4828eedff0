// ODBC tags against a SQLite file reached through the SQLite ODBC driver:
// what the hour's cell gets for each kind of result, what a failure logs
// and leaves, and the pass's place in the hourly run.

#include "core/hour_pass/odbc_tags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "hourly/hourly_run.h"
#include "testsupport/odbc_test_source.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::PlantFixture;
using test::TagSpec;
using test::TestOdbcSource;

const std::string kNull = "<null>";
const std::string kDay = "2024/1/5";

// Overrides whatever kind the spec carries, so every tag this helper makes is picked up by the
// ODBC pass; the query is written after AddTag because the M_TAG row has to exist first.
int64_t AddOdbcTag(PlantFixture& plant, TagSpec spec, const std::string& query) {
  spec.kind = 8;
  const int64_t id = plant.AddTag(spec);
  plant.master().Execute("UPDATE M_TAG SET QueryTEXT = ? WHERE TAG_ID = ?", {query, id});
  return id;
}

// The pass alone, for hour 11 of the business day.
void RunOdbcPass(PlantFixture& plant, const OdbcAccess& access = {}) {
  // The pass follows this cursor, so the tag names' order (A_, B_, C_) fixes which tag is fetched
  // first.
  auto tags = plant.master().OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                           db::RecordsetType::kSnapshot);
  // Only the members the pass reads are set; hour_slot 11 makes the written cell DATA_11, which is
  // why Cell defaults to that field.
  AggregationRun run;
  run.pause = std::chrono::milliseconds(0);
  run.master = &plant.master();
  run.data = &plant.data();
  run.tag_cursor = tags.get();
  run.periods.day_key = kDay;
  run.periods.hour_slot = 11;
  run.slot_count = 24;
  // Opened after the tags and seeded rows exist; the pass finds a tag's existing row here or adds
  // one.
  auto rows = plant.data().OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = ?",
                                         db::RecordsetType::kDynaset, {kDay});
  ProcessOdbcTags(run, *rows, access);
}

// The search restarts one character past each match, so overlapping matches count: "aa" in "aaa"
// counts 2.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class OdbcTagsTest : public ::testing::Test {
 protected:
  // The readings table lives in the shared test source's file and is made once for the whole
  // suite, so every test must only read from it.
  static void SetUpTestSuite() {
    auto db = db::Database::Create(TestOdbcSource::Get().database().string());
    db->Execute("CREATE TABLE readings (id INTEGER, num REAL, whole INTEGER, txt TEXT)");
    db->Execute("INSERT INTO readings VALUES (1, 12.5, 7, '12.5')");
    db->Execute("INSERT INTO readings VALUES (2, NULL, NULL, NULL)");
    db->Execute("INSERT INTO readings VALUES (3, 123456789012.5, 3, 'abc')");
    db->Execute("INSERT INTO readings VALUES (4, 2.25, 4, '')");
  }

  // Resets the time fixed by SetNowForTest so that a later test does not see it.
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  int64_t AddOdbcTag(TagSpec spec, const std::string& query) {
    return velmori::AddOdbcTag(plant, std::move(spec), query);
  }
  void RunPass() { RunOdbcPass(plant); }
  std::optional<std::string> Cell(int64_t tag, const std::string& field = "DATA_11") {
    return plant.Cell("D_DDAT", tag, kDay, field);
  }

  // A fresh plant for each test: its own master, data, configuration and log.
  PlantFixture plant;
};

TEST_F(OdbcTagsTest, TheFirstRowsValueIsStoredWithTheTagsPattern) {
  struct Case {
    const char* name;
    const char* query;
    std::string cell;
    std::string pattern = "0.00";
  };
  // The first_of_several case shows the pass takes only the first row: ids 4, 3, 1 in descending
  // order give 2.25. The blanks_around case shows the query is trimmed and the lowercase alias
  // still finds the column: 3 under "0.00" gives "3.00".
  const Case cases[] = {
      {"no_row", "SELECT num AS LXDATA FROM readings WHERE id = 99", ""},
      {"null", "SELECT num AS LXDATA FROM readings WHERE id = 2", ""},
      {"null_text", "SELECT txt AS LXDATA FROM readings WHERE id = 2", ""},
      {"number", "SELECT num AS LXDATA FROM readings WHERE id = 1", "12.50"},
      {"number_text", "SELECT txt AS LXDATA FROM readings WHERE id = 1", "12.50"},
      {"integer", "SELECT whole AS LXDATA FROM readings WHERE id = 1", "7.0", "0.0"},
      {"word", "SELECT txt AS LXDATA FROM readings WHERE id = 3", ""},
      {"empty_text", "SELECT txt AS LXDATA FROM readings WHERE id = 4", ""},
      {"first_of_several", "SELECT num AS LXDATA FROM readings WHERE id <> 2 ORDER BY id DESC",
       "2.25"},
      // Stored whole: no width applies to a fetched value.
      {"long", "SELECT num AS LXDATA FROM readings WHERE id = 3", "123456789012.50"},
      {"blanks_around", "   SELECT whole AS lxdata FROM readings WHERE id = 3   ", "3.00"},
  };
  std::vector<int64_t> ids;
  for (const Case& c : cases) {
    ids.push_back(AddOdbcTag({.name = c.name, .pattern = c.pattern}, c.query));
  }
  // Beyond its range the value is still stored as it came, not as "*".
  const int64_t ranged = AddOdbcTag({.name = "ranged", .min = 0, .max = 10},
                                    "SELECT num AS LXDATA FROM readings WHERE id = 1");
  // An existing row keeps its other cells and gets its summaries anew.
  const int64_t kept = AddOdbcTag({.name = "kept", .pattern = "0.00"},
                                  "SELECT num AS LXDATA FROM readings WHERE id = 1");
  // The "kept" tag's row already exists with DATA_11 at 9.00; the fetched 12.5 replaces it, so
  // TOTAL becomes 1.00 + 12.50 = 13.50 rather than adding to the 9.00.
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_3, DATA_11) VALUES (?, ?, ?, ?)",
                       {kept, kDay, "1.00", "9.00"});

  RunPass();

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(Cell(ids[i]), cases[i].cell);
  }
  // The ranged tag has the default pattern, so 12.5 shows with one decimal.
  EXPECT_EQ(Cell(ranged), "12.5");
  EXPECT_EQ(Cell(kept), "12.50");
  EXPECT_EQ(Cell(kept, "DATA_3"), "1.00");
  EXPECT_EQ(Cell(kept, "TOTAL"), "13.50");
  // ids[3] is the "number" case; its new row has a single cell, so its total is that cell.
  EXPECT_EQ(Cell(ids[3], "TOTAL"), "12.50");
  // A missing row, a Null and a non-numeric text all leave the cell empty and log nothing.
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(OdbcTagsTest, AFailingQueryIsLoggedForItsTagAndTheNextTagIsFetched) {
  const int64_t bad = AddOdbcTag({.name = "A_bad"}, "SELECT LXDATA FROM no_such_table");
  const int64_t no_column = AddOdbcTag({.name = "B_no_column"}, "SELECT num FROM readings");
  const int64_t good =
      AddOdbcTag({.name = "C_good"}, "SELECT num AS LXDATA FROM readings WHERE id = 1");
  // Only the bad tag has a row beforehand, so its failure can be seen to leave both its cell and
  // its total as they were.
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                       {bad, kDay, "5.0"});

  RunPass();

  EXPECT_EQ(Cell(bad), "5.0");
  EXPECT_EQ(Cell(bad, "TOTAL"), "5.0");
  // The row exists because the pass opens it before it queries, and the missing column fails only
  // after that.
  EXPECT_EQ(Cell(no_column), kNull);  // the row is made, the cell stays Null
  EXPECT_EQ(Cell(good), "12.5");
  const std::string log = plant.TodaysLogText();
  // SQLite's own code for the refused query; the missing column is the
  // collection's item-not-found.
  EXPECT_NE(log.find("    ODBCデータ取得エラー : TAGNAME = A_bad ｴﾗｰ番号  1ODBC "
                     "でｴﾗｰが発生しました。\r[SQLite]no such table: no_such_table"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ODBCデータ取得エラー : TAGNAME = B_no_column ｴﾗｰ番号  3265ODBC "
                     "でｴﾗｰが発生しました。\r"),
            std::string::npos)
      << log;
  // Each line ends with the empty value and the routine's index.
  EXPECT_NE(log.find("   Value:   Index:999\r\n"), std::string::npos);
  // A successful fetch writes nothing to the log.
  EXPECT_EQ(log.find("C_good"), std::string::npos);
}

TEST_F(OdbcTagsTest, ASourceThatCannotBeReachedGivesOneLinePerTag) {
  struct Case {
    const char* source;
    const char* detail;
  };
  const Case cases[] = {
      {"NO_SUCH_SOURCE", "ｴﾗｰ番号  3146ODBC でｴﾗｰが発生しました。\r"},
      // A name that would add attributes of its own is not used at all.
      {"LXDATA;Database=/tmp/other.db", "ｴﾗｰ番号  5ODBC でｴﾗｰが発生しました。\r"},
  };
  // Each source gets its own plant because the source name comes from that plant's configuration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    PlantFixture p;
    p.SetConfig("ODBC", "Name", c.source);
    const char* query = "SELECT num AS LXDATA FROM readings WHERE id = 1";
    const int64_t first = velmori::AddOdbcTag(p, {.name = "A"}, query);
    const int64_t second = velmori::AddOdbcTag(p, {.name = "B"}, query);
    RunOdbcPass(p);
    EXPECT_EQ(p.Cell("D_DDAT", first, kDay, "DATA_11"), kNull);
    EXPECT_EQ(p.Cell("D_DDAT", second, kDay, "DATA_11"), kNull);
    const std::string log = p.TodaysLogText();
    EXPECT_EQ(CountOf(log, "ODBCデータ取得エラー : TAGNAME = "), 2u) << log;
    // An unreachable source is not a timeout, so it is not added to the timed-out set: B is still
    // tried, and it fails with the same detail as A.
    EXPECT_EQ(CountOf(log, std::string("TAGNAME = B ") + c.detail), 1u) << log;
  }
}

// The busy source does not log on within 50 ms while the lock is held, so A's log-on is abandoned
// and the source joins the run's timed-out set.
TEST_F(OdbcTagsTest, ASourceThatDoesNotLogOnInTimeIsWaitedForOnceInARun) {
  plant.SetConfig("ODBC", "Name", TestOdbcSource::kBusyName);
  const char* query = "SELECT 1 AS LXDATA";
  const int64_t first = AddOdbcTag({.name = "A"}, query);
  const int64_t second = AddOdbcTag({.name = "B"}, query);
  const int64_t third = AddOdbcTag({.name = "C", .pattern = "0.00"}, query);
  // A and C get rows beforehand, so the test can show that skipped tags keep their cells; B has no
  // row until the pass makes one.
  for (const auto& [tag, cell] : {std::pair{first, "5.0"}, std::pair{third, "7.0"}}) {
    plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                         {tag, kDay, cell});
  }
  int log_ons = 0;
  const auto counted = [&log_ons](const std::string& source, const odbc::TimeLimits& limits) {
    ++log_ons;
    return std::make_unique<odbc::Connection>(source, limits);
  };
  // Those of other tests end once their lock is gone.
  ASSERT_TRUE(test::WaitUntil([] { return odbc::AbandonedLogOns() == 0; }));
  {
    test::BusySourceLock lock;
    RunOdbcPass(plant, {.limits = {.login = std::chrono::milliseconds(50)}, .log_on = counted});
    // Checked while the lock is still held, so it counts only the log-on that A abandoned in this
    // run.
    EXPECT_EQ(odbc::AbandonedLogOns(), 1);
  }
  // A single log-on: B and C were refused from the timed-out set without connecting.
  EXPECT_EQ(log_ons, 1);
  EXPECT_EQ(Cell(first), "5.0");
  EXPECT_EQ(Cell(second), kNull);
  EXPECT_EQ(Cell(third), "7.0");
  const std::string log = plant.TodaysLogText();
  const std::string line = "ODBCデータ取得エラー : TAGNAME = ";
  const std::string detail = " ｴﾗｰ番号  3146ODBC でｴﾗｰが発生しました。\r";
  const std::string end = "   Value:   Index:999\r\n";
  EXPECT_EQ(CountOf(log, line + "A" + detail +
                             "the data source did not log on within 50 ms; the log-on was "
                             "abandoned" +
                             end),
            1u)
      << log;
  for (const char* tag : {"B", "C"}) {
    EXPECT_EQ(CountOf(log, line + tag + detail +
                               "the data source \"LXDATA_BUSY\" did not answer in time "
                               "earlier in this run and is not tried again" +
                               end),
              1u)
        << log;
  }
  // Three lines in all: A's timeout and one refusal each for B and C.
  EXPECT_EQ(CountOf(log, "\r\n"), 3u) << log;

  // The next run tries the source again, and it answers now.
  RunOdbcPass(plant, {.log_on = counted});
  // The second run starts with an empty timed-out set, so each of the three tags logs on: 1 + 3 =
  // 4.
  EXPECT_EQ(log_ons, 4);
  EXPECT_EQ(Cell(second), "1.0");
  EXPECT_EQ(Cell(third), "1.00");
  // A successful second run adds no line to the log.
  EXPECT_EQ(CountOf(plant.TodaysLogText(), "\r\n"), 3u);
}

// A source that logs on but does not answer a query in time costs one
// query's limit too, not one per tag.
TEST_F(OdbcTagsTest, ASourceThatDoesNotAnswerAQueryInTimeIsWaitedForOnceInARun) {
  // The recursive query never ends, so the 200 ms query limit cancels it, and that timeout puts
  // the source into the timed-out set just as a log-on timeout does.
  const int64_t first = AddOdbcTag(
      {.name = "A"},
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) AS LXDATA "
      "FROM c");
  const int64_t second = AddOdbcTag({.name = "B"}, "SELECT 1 AS LXDATA");
  int log_ons = 0;
  const auto counted = [&log_ons](const std::string& source, const odbc::TimeLimits& limits) {
    ++log_ons;
    return std::make_unique<odbc::Connection>(source, limits);
  };
  RunOdbcPass(plant, {.limits = {.query = std::chrono::milliseconds(200)}, .log_on = counted});
  // B is refused without a log-on, so only A connected.
  EXPECT_EQ(log_ons, 1);
  EXPECT_EQ(Cell(first), kNull);
  // Both rows are made by the pass, but neither cell is written.
  EXPECT_EQ(Cell(second), kNull);
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(CountOf(log, "TAGNAME = A "), 1u) << log;
  EXPECT_NE(log.find("the query gave no row within 200 ms and was cancelled"), std::string::npos)
      << log;
  EXPECT_EQ(CountOf(log, "TAGNAME = B "), 1u) << log;
  EXPECT_NE(log.find("did not answer in time earlier in this run"), std::string::npos) << log;
}

// The whole hour: the ODBC pass runs before the calculated tags, and a
// failing tag costs neither the other tags nor the roll-ups.
TEST_F(OdbcTagsTest, TheHourlyRunFetchesBeforeFormulasAndRollsUpAfterAFailure) {
  const int64_t good = AddOdbcTag({.name = "O_good", .pattern = "0.00"},
                                  "SELECT num AS LXDATA FROM readings WHERE id = 1");
  const int64_t bad = AddOdbcTag({.name = "O_bad"}, "SELECT LXDATA FROM nowhere");
  // Sorts before the ODBC tags, so it sees their value only when their
  // pass came first.
  const int64_t calc = plant.AddTag(
      {.name = "C_calc", .kind = 5, .pattern = "0.0", .formula = "A*2", .operands = {good}});
  const int64_t collected = plant.AddTag({.name = "T"});
  std::map<int, double> minutes;
  PlantFixture::FillHour(minutes, 11, 4);
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"T", minutes}});

  DateTime now;
  ASSERT_TRUE(ParseDateTime("2024/01/05 11:05:00", &now));
  // At 11:05 with no argument the run takes the hour ending at 11:00, whose cell is DATA_11.
  SetNowForTest(now);
  // The failing tag costs the run nothing: it still returns 0 and goes on to the roll-ups.
  ASSERT_EQ(RunHourlyAggregation("", std::chrono::milliseconds(0)), 0);

  EXPECT_EQ(Cell(good), "12.50");
  EXPECT_EQ(Cell(bad), kNull);
  EXPECT_EQ(Cell(calc), "25.0");
  EXPECT_EQ(Cell(collected), "4.0");
  // Business day 2024/1/5 is day 5 of month 2024/1, month 1 of year 2024.
  EXPECT_EQ(plant.Cell("D_MDAT", good, "2024/1", "DATA_5"), "12.50");
  EXPECT_EQ(plant.Cell("D_MDAT", collected, "2024/1", "DATA_5"), "4.0");
  EXPECT_EQ(plant.Cell("D_YDAT", collected, "2024", "DATA_1"), "4.0");
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(CountOf(log, "ODBCデータ取得エラー : TAGNAME = O_bad ｴﾗｰ番号  1ODBC"), 1u) << log;
  // After the run, the SYUKEI FLG key of the configuration reads "0".
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

}  // namespace
}  // namespace velmori
