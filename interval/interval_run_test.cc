// One run of either build as a whole: the running flag, the client PC, the
// chain it starts, and which phase a failure is reported in.

#include "interval/interval_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/config/config.h"
#include "core/run/write_groups.h"
#include "interval/testing/interval_test_plant.h"

namespace velmori {
namespace {

using test::IntervalTest;
using test::PlantFixture;

// Each test starts from one tag T with a raw day of three readings, so every slot value can be
// traced to single minutes.
class IntervalRunTest : public IntervalTest {
 protected:
  IntervalRunTest() {
    tag = plant.AddTag({.name = "T"});
    // Minutes count from midnight: 600 is 10:00 with 1.0, 627 is 10:27 with 2.0 and 655 is 10:55
    // with 3.0.
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"T", {{600, 1.0}, {627, 2.0}, {655, 3.0}}}});
  }
  int64_t tag = 0;
};

TEST_F(IntervalRunTest, TheChainStartsTheNextProgramWithTheSlot) {
  struct Case {
    int minutes;
    const char* now;
    const char* argument;
    std::vector<std::string> started;
  };
  // Each row gives the build's minutes, the clock, the slot argument and the command lines the run
  // must start; the 5-minute build starts halfcount for a half-hour slot, clocked or typed, while
  // 集計 was started only from the clock at 11:00:40, not with a typed 11:00.
  const Case cases[] = {
      {5, "2024/01/05 10:07:40", "", {}},
      {5, "2024/01/05 10:30:10", "", {"halfcount 2024/01/05 10:30:00"}},
      {5, "2024/01/05 12:00:00", "2024/01/05 11:00:00", {"halfcount 2024/01/05 11:00:00"}},
      {30, "2024/01/05 11:00:40", "", {"集計"}},
      {30, "2024/01/05 10:59:00", "", {}},
      {30, "2024/01/05 11:10:00", "2024/01/05 11:00:00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.now + " " + c.argument);
    // Only the recorder is cleared; the database keeps every case's rows, which the checks after
    // the loop read.
    started.clear();
    ASSERT_EQ(Run(c.minutes, c.now, c.argument), 0);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  }
  // 10:07:40 wrote the slot 10:07 with the minutes 10:02 to 10:06.
  EXPECT_EQ(Data("D_5DAT", tag, "2024/01/05 10:07"), test::kNull);
  // The 5-minute slot 10:30 holds the 10:27 reading, 2.
  EXPECT_EQ(Data("D_5DAT", tag, "2024/01/05 10:30"), "2");
  // 1.5 is the mean of the 10:00 and 10:27 readings, 1 and 2.
  EXPECT_EQ(Data("D_30DAT", tag, "2024/01/05 10:30"), "1.5");
  // Only the 10:55 reading, 3, lies in the half hour to 11:00.
  EXPECT_EQ(Data("D_30DAT", tag, "2024/01/05 11:00"), "3");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

// A slot years ahead would purge every row of the years before it.
TEST_F(IntervalRunTest, ASlotArgumentMayEndAtMostWithTheSlotInProgress) {
  // A row a day earlier in both tables shows that no run in this test, refused or accepted, purges
  // it.
  for (const char* table : {"D_5DAT", "D_30DAT"}) {
    plant.data().Execute(
        std::string("INSERT INTO ") + table + " (TAG_ID, DATE, DATA) VALUES (?, ?, 7)",
        {tag, test::At("2024/01/04 10:00")});
  }
  struct Case {
    int minutes;
    const char* argument;
    const char* detail;     // of a refused argument
    const char* slot = "";  // as its lines name it
  };
  // The clock is 11:00:20, so the slot in progress is 11:05:00 for the 5-minute build and 11:30:00
  // for the 30-minute one, as the refusal texts name them; one second past it is refused, the slot
  // itself accepted.
  const Case cases[] = {
      {5, "2034/01/05 11:00:00",
       "ｴﾗｰ番号  5 でｴﾗｰが発生しました。\rプロシージャの呼び出し、または引数が不正です。 "
       "(2034/01/05 11:00:00 : 2024/01/05 11:05:00 より後の枠です)",
       "2034/01/05 11:00:00"},
      {5, "2024/01/05 11:05:01", "(2024/01/05 11:05:01 : 2024/01/05 11:05:00 より後の枠です)",
       "2024/01/05 11:05:01"},
      {5, "2024/01/05 11:05:00", nullptr},
      {30, "2024/01/05 12:00:00", "(2024/01/05 12:00:00 : 2024/01/05 11:30:00 より後の枠です)",
       "2024/01/05 12:00:00"},
      {30, "2024/01/05 11:59:59", nullptr},  // the half hour to 11:30
      // A year of two digits is taken as typed, and named so.
      {30, "24/01/05 11:00:00", "ｴﾗｰ番号  13 ", "0024/01/05 11:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // Only the log text this case added is examined.
    const size_t logged = plant.TodaysLogText().size();
    // A refused argument makes the run return 1; an accepted one returns 0 and logs nothing.
    EXPECT_EQ(Run(c.minutes, "2024/01/05 11:00:20", c.argument), c.detail != nullptr ? 1 : 0);
    const std::string log = plant.TodaysLogText().substr(logged);
    if (c.detail != nullptr) {
      // The phase line names the build's program and the slot as the argument gave it, with a
      // two-digit year shown as 0024.
      EXPECT_NE(
          log.find(std::to_string(c.minutes) + "ﾒｲﾝDBの集計保存エラー発生   Value:" +
                   (c.minutes == 5 ? "fivecount " : "halfcount ") + c.slot + "   Index:999\r\n"),
          std::string::npos)
          << log;
      EXPECT_NE(log.find(c.detail), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    EXPECT_EQ(Data("D_5DAT", tag, "2024/01/04 10:00"), "7");
    EXPECT_EQ(Data("D_30DAT", tag, "2024/01/04 10:00"), "7");
  }
  // Two rows per table: the seeded one and the single accepted slot among that build's cases.
  EXPECT_EQ(RowCount("D_5DAT"), 2);
  EXPECT_EQ(RowCount("D_30DAT"), 2);
  // No case, accepted or refused, started a program.
  EXPECT_TRUE(started.empty());
}

// With SERVER FLG at 1 the run returns 0 without writing a row, starting a program or logging, and
// SYUKEI FLG stays 0.
TEST_F(IntervalRunTest, AClientEndsAtOnceWithTheFlagDown) {
  plant.SetConfig("SERVER", "FLG", "1");
  plant.SetConfig("DB", "Hozon", "");  // never read
  EXPECT_EQ(Run(5, "2024/01/05 10:30:00"), 0);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(RowCount("D_5DAT"), 0);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(plant.TodaysLogText(), "");
}

// One failing run: how it is set up, the log line naming the phase that failed, a text the detail
// must contain, whether the clock's slot row exists afterwards, and the starts expected.
struct FailureCase {
  const char* what;
  int minutes;
  std::function<void(PlantFixture&)> setup;
  const char* argument;
  const char* phase_line;
  const char* detail;
  bool rows_written;
  std::vector<std::string> started;
  // The value of both lines: what re-runs the slot.
  const char* slot = nullptr;
};

// The backup is on with a path under a folder that does not exist, so the main database write goes
// through and the backup phase fails.
void BackupUnreachable(PlantFixture& p) {
  p.SetConfig("BackUpDB", "Flg", "1");
  p.SetConfig("BackUpDB", "Name", "/nonexistent/backup.mdb");
}

// clang-format off
const FailureCase kFailureCases[] = {
    {"backup retention empty with the backup off", 5,
     [](PlantFixture& p) { p.SetConfig("BackUpDB", "Hozon", ""); }, "",
     "5ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  13", false, {}},
    {"not a date", 30, [](PlantFixture&) {}, "next tuesday", "30ﾒｲﾝDBの集計保存エラー発生",
     "ｴﾗｰ番号  13", false, {}, "halfcount next tuesday"},
    {"retention overflows", 5, [](PlantFixture& p) { p.SetConfig("DB", "Hozon", "90"); }, "",
     "5ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  6", true, {}},
    {"master database missing", 5,
     [](PlantFixture& p) {
       // The fixture's handles are closed first, so the file is not held open while it is moved.
       p.CloseDatabases();
       // The file stays moved; the test skips its row check when moved.mdb exists.
       std::filesystem::rename(p.Path("LX_DataBase/Velmori.mdb"), p.Path("moved.mdb"));
     },
     "", "5ﾒｲﾝDBの集計保存エラー発生", "ｴﾗｰ番号  3024", false, {}},
    // The slot is in the data database: the chain goes on all the same.
    {"backup unreachable", 5, BackupUnreachable, "", "5ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生",
     "ｴﾗｰ番号 ", true, {"halfcount 2024/01/05 11:00:00"}},
    {"backup unreachable at the hour", 30, BackupUnreachable, "",
     "30ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生", "ｴﾗｰ番号 ", true, {"集計"}},
    // The plant has no [BackUpDB] Name at all.
    {"backup on without a path", 5, [](PlantFixture& p) { p.SetConfig("BackUpDB", "Flg", "1"); },
     "", "5ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生",
     "ｴﾗｰ番号  3024DAO.Workspace でｴﾗｰが発生しました。\r[BackUpDB] Name is empty", true,
     {"halfcount 2024/01/05 11:00:00"}},
};
// clang-format on

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class IntervalFailureTest : public IntervalRunTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IntervalFailureTest, IsReportedInItsPhaseAndLowersTheFlag) {
  const FailureCase& c = GetParam();
  c.setup(plant);
  // The clock at 11:00:20 makes 11:00 the slot both builds write when no argument is given.
  EXPECT_EQ(Run(c.minutes, "2024/01/05 11:00:20", c.argument), 1);
  const std::string log = plant.TodaysLogText();
  // The clock's slot: 11:00 for both builds.
  const std::string slot = c.slot != nullptr ? c.slot
                                             : (c.minutes == 5 ? "fivecount" : "halfcount") +
                                                   std::string(" 2024/01/05 11:00:00");
  const std::string value = "   Value:" + slot + "   Index:999\r\n";
  EXPECT_NE(log.find(std::string(c.phase_line) + value), std::string::npos) << log;
  EXPECT_NE(log.find(c.detail), std::string::npos) << log;
  EXPECT_EQ(log.rfind(value), log.size() - value.size()) << log;  // the detail's line too
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(started, c.started);
  // With the master database moved away, reopening could not succeed, so the row check ends here.
  if (std::filesystem::exists(plant.Path("moved.mdb"))) return;
  // A fresh session sees only what the failed run committed.
  plant.ReopenDatabases();
  const std::string table = c.minutes == 5 ? "D_5DAT" : "D_30DAT";
  // has_value separates no row from a Null row, so a Null DATA still counts as written.
  EXPECT_EQ(Data(table, tag, "2024/01/05 11:00").has_value(), c.rows_written);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalFailureTest, ::testing::ValuesIn(kFailureCases));

TEST_F(IntervalRunTest, AChainStartThatFailsIsReportedAfterTheFlagWentDown) {
  // The recorder still records the start line but reports the start as failed.
  start_succeeds = false;
  EXPECT_EQ(Run(5, "2024/01/05 10:30:00"), 1);
  EXPECT_EQ(started, std::vector<std::string>{"halfcount 2024/01/05 10:30:00"});
  const std::string log = plant.TodaysLogText();
  // The failed start is logged under the backup-database phase line, with the 5-minute slot.
  EXPECT_NE(log.find("5ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生   Value:fivecount 2024/01/05 10:30:00"
                     "   Index:999\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ｴﾗｰ番号  53"), std::string::npos) << log;
  // The flag is down even though the run returns 1 after its rows were written.
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(Data("D_5DAT", tag, "2024/01/05 10:30"), "2");
}

// The rows are written in groups: a failure in the middle of one undoes it
// whole, so a reader never sees part of a group, and the log names the
// slot for the run that does it again.
class IntervalGroupTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  // An engine not present on this machine skips the test instead of failing it.
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(GetParam());
  }
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  // The 5-minute build for the slot 11:00, with every program start reported as succeeding and not
  // recorded.
  int Run() {
    SetNowForTest(MakeDateTime(2024, 1, 5, 11, 0, 20));
    return RunIntervalAggregation(IntervalBuildFor(5), "", [](const std::string&) { return true; });
  }

  // Inserts of D_5DAT for the tag fail as a full disk would.
  void RefuseRowsOf(int64_t tag_id) {
    const std::string id = std::to_string(tag_id);
    // The server engine needs a trigger function; the local engine raises from the trigger body;
    // both refuse only the chosen tag's rows.
    if (plant->on_server()) {
      plant->server()->Psql(
          "CREATE FUNCTION data.refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
          "IF NEW.tag_id = " +
          id +
          " THEN RAISE EXCEPTION 'disk full'; END IF; "
          "RETURN NEW; END$$; CREATE TRIGGER refuse BEFORE INSERT ON data.d_5dat "
          "FOR EACH ROW EXECUTE FUNCTION data.refuse()");
    } else {
      plant->data().Execute("CREATE TRIGGER refuse BEFORE INSERT ON D_5DAT WHEN NEW.TAG_ID = " +
                            id + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
  }

  void AllowRows() {
    if (plant->on_server()) {
      plant->server()->Psql("DROP TRIGGER refuse ON data.d_5dat; DROP FUNCTION data.refuse()");
    } else {
      plant->data().Execute("DROP TRIGGER refuse");
    }
  }

  std::unique_ptr<PlantFixture> plant;
};

TEST_P(IntervalGroupTest, AFailureInTheMiddleOfAGroupUndoesItWholeAndNamesTheSlot) {
  // Two full groups and twenty more tags; with tags written in order, index kRowsPerWriteGroup +
  // 20 is the 21st tag of the second group.
  const int tag_count = 2 * kRowsPerWriteGroup + 20;
  const int failing = kRowsPerWriteGroup + 20;  // in the second group
  std::vector<int64_t> tags;
  // Tag name, then minute of the day, then reading.
  std::map<std::string, std::map<int, double>> minutes;
  for (int i = 0; i < tag_count; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%04d", i);
    tags.push_back(plant->AddTag({.name = name}));
    // Minutes 655 to 659 are 10:55 to 10:59, all read as i, so tag i's 11:00 slot stores i.
    for (int t = 655; t < 660; ++t) minutes[name][t] = i;
  }
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
  RefuseRowsOf(tags[failing]);

  EXPECT_EQ(Run(), 1);
  const std::string log = plant->TodaysLogText();
  EXPECT_NE(log.find("5ﾒｲﾝDBの集計保存エラー発生   Value:fivecount 2024/01/05 11:00:00   "
                     "Index:999\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  // Another session sees the first group, and nothing of the second.
  plant->ReopenDatabases();
  auto rows = plant->data().OpenRecordset("SELECT COUNT(*) AS N, MAX(TAG_ID) AS LAST FROM D_5DAT",
                                          db::RecordsetType::kSnapshot);
  // The first group committed whole and nothing after it, so the count is one group and the last
  // tag is that group's last.
  EXPECT_EQ(rows->Field("N").AsInteger(), kRowsPerWriteGroup);
  EXPECT_EQ(rows->Field("LAST").AsInteger(), tags[kRowsPerWriteGroup - 1]);
  rows->Close();

  // The slot run again is whole.
  AllowRows();
  EXPECT_EQ(Run(), 0);
  plant->ReopenDatabases();
  rows = plant->data().OpenRecordset("SELECT COUNT(*) AS N, SUM(DATA) AS S FROM D_5DAT",
                                     db::RecordsetType::kSnapshot);
  // tag_count rows and no more: the rerun did not double the first group's rows.
  EXPECT_EQ(rows->Field("N").AsInteger(), tag_count);
  // Tag i stores i, so the sum is 0 + 1 + ... + (tag_count - 1) = tag_count(tag_count - 1)/2; with
  // 3 tags that is 3.
  EXPECT_EQ(rows->Field("S").AsDouble(), tag_count * (tag_count - 1) / 2.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, IntervalGroupTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
