// The slot's rows copied into the backup data database, and the retention
// purge of both databases.

#include "interval/interval_backup.h"

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/databases/schema.h"
#include "interval/testing/interval_test_plant.h"
#include "platform/base/error.h"
#include "platform/text/format.h"
#include "testsupport/expect_failure.h"

namespace velmori {
namespace {

using test::At;
using test::IntervalTest;
using test::kNull;

// Each test gets a fresh backup database with the data and interval tables, and the configuration
// points BackUpDB at it with its flag set, so runs copy into it.
class IntervalBackupTest : public IntervalTest {
 protected:
  IntervalBackupTest() {
    backup = db::Database::Create(plant.Path("backup.mdb").string());
    CreateDataSchema(*backup);
    CreateIntervalTables(*backup);
    plant.SetConfig("BackUpDB", "Flg", "1");
    plant.SetConfig("BackUpDB", "Name", plant.Path("backup.mdb").string());
  }

  // Writes a row straight into a table, outside any run, to set up what a run finds.
  void Insert(db::Database& db, const char* table, int64_t tag, const char* date, db::Value v) {
    db.Execute(std::string("INSERT INTO ") + table + " (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
               {tag, At(date), v});
  }

  std::unique_ptr<db::Database> backup;
};

TEST_F(IntervalBackupTest, TheSlotsRowsAreAddedOrOverwritten) {
  const int64_t a = plant.AddTag({.name = "A"});
  const int64_t b = plant.AddTag({.name = "B_missing"});
  const int64_t c = plant.AddTag({.name = "C"});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"A", {{600, 2}}}, {"C", {{600, 3}}}});
  Insert(*backup, "D_5DAT", a, "2024/01/05 10:05", 9.0);
  Insert(*backup, "D_5DAT", b, "2024/01/05 10:05", 9.0);
  Insert(*backup, "D_5DAT", 999, "2024/01/05 10:05", 9.0);  // no such row in the data
  // Rows of the previous slot are not copied without an hour-before tag.
  Insert(plant.data(), "D_5DAT", a, "2024/01/05 10:00", 1.0);

  ASSERT_EQ(Run(5, "2024/01/05 10:05:00"), 0);
  EXPECT_EQ(Data("D_5DAT", a, "2024/01/05 10:05", backup.get()), "2");
  // B has no raw reading, so its data row holds Null, and that Null overwrites the backup's 9. Tag
  // 999 exists only in the backup and keeps its 9 because copying never deletes.
  EXPECT_EQ(Data("D_5DAT", b, "2024/01/05 10:05", backup.get()), kNull);
  EXPECT_EQ(Data("D_5DAT", c, "2024/01/05 10:05", backup.get()), "3");
  EXPECT_EQ(Data("D_5DAT", 999, "2024/01/05 10:05", backup.get()), "9");
  EXPECT_EQ(Data("D_5DAT", a, "2024/01/05 10:00", backup.get()), std::nullopt);
  // A 5-minute run copies its own table only, so D_30DAT in the backup stays empty.
  EXPECT_EQ(RowCount("D_30DAT", backup.get()), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
}

struct HourBeforeCase {
  int minutes;
  const char* slot;
  const char* previous;
};

// Names each parameter in test output by its interval and slot.
void PrintTo(const HourBeforeCase& c, std::ostream* os) { *os << c.minutes << " " << c.slot; }

class IntervalHourBeforeBackupTest : public IntervalBackupTest,
                                     public ::testing::WithParamInterface<HourBeforeCase> {};

TEST_P(IntervalHourBeforeBackupTest, AnHourBeforeTagBringsThePreviousSlotAlong) {
  const HourBeforeCase& c = GetParam();
  const int64_t a = plant.AddTag({.name = "A"});
  // F_before's row is expected at the previous slot's date, while A's row is at the slot itself.
  const int64_t f = plant.AddTag({.name = "F_before", .kind = 9});
  const DateTime slot = At(c.slot);
  std::map<int, double> minutes;
  // Every minute reads 5, and the expected DATA of both tags is 5.
  for (int i = 0; i < 1440; ++i) minutes[i] = 5;
  // The day before is written too, so the midnight case has readings for its previous slot at
  // 23:55.
  plant.WriteRawDay(AddDays(slot, -1), {{"A", minutes}, {"F_before", minutes}});
  plant.WriteRawDay(slot, {{"A", minutes}, {"F_before", minutes}});
  const std::string table = c.minutes == 5 ? "D_5DAT" : "D_30DAT";
  // What the run of the previous slot left of another tag.
  Insert(plant.data(), table.c_str(), 77, c.previous, 1.0);

  const std::string slot_text = FormatDateTime(slot, "yyyy/mm/dd hh:nn:ss");
  ASSERT_EQ(Run(c.minutes, slot_text, slot_text), 0);
  EXPECT_EQ(Data(table, a, c.slot, backup.get()), "5");
  EXPECT_EQ(Data(table, f, c.previous, backup.get()), "5");
  // Tag 77 was never computed by this run, yet its row reaches the backup: the whole previous date
  // is copied. That gives three rows in all, A at the slot and F and 77 at the previous date.
  EXPECT_EQ(Data(table, 77, c.previous, backup.get()), "1");
  EXPECT_EQ(RowCount(table, backup.get()), 3);
}

// The middle case crosses midnight: slot 00:00 on the 6th, previous slot 23:55 on the 5th.
INSTANTIATE_TEST_SUITE_P(
    Slots, IntervalHourBeforeBackupTest,
    ::testing::Values(HourBeforeCase{5, "2024/01/05 10:05", "2024/01/05 10:00"},
                      HourBeforeCase{5, "2024/01/06 00:00", "2024/01/05 23:55"},
                      HourBeforeCase{30, "2024/01/05 11:00", "2024/01/05 10:30"}));

// M_manual gives the slot no rows. The run still returns 0, logs nothing, leaves SYUKEI FLG at 0
// and, as a 30-minute run at a full hour without argument, starts 集計.
TEST_F(IntervalBackupTest, ASlotWithoutRowsIsNoFailure) {
  plant.AddTag({.name = "M_manual", .collection = 5});
  EXPECT_EQ(Run(30, "2024/01/05 11:00:00"), 0);
  EXPECT_EQ(plant.TodaysLogText(), "");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(started, std::vector<std::string>{"集計"});
}

TEST(IntervalPurgeTest, CutOffIsMidnightYearsOf365DaysBack) {
  struct Case {
    const char* slot_end;
    int16_t years;
    const char* cutoff;
  };
  // 2024/03/01 less 365 days is 2023/03/02 because the span holds 2024/02/29. 89 years is 32485
  // days, within 16 bits, while 90 years is 32850, past 32767.
  const Case cases[] = {
      {"2024/03/01 10:05", 1, "2023/03/02 00:00:00"},  // 2024 is a leap year
      {"2024/03/01 10:05", 0, "2024/03/01 00:00:00"},
      {"2024/03/01 00:00", 2, "2022/03/02 00:00:00"},
      {"2024/01/05 23:55", 89, "1935/01/27 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slot_end) + " " + std::to_string(c.years));
    EXPECT_EQ(FormatDateTime(IntervalPurgeCutoff(At(c.slot_end), c.years), "yyyy/mm/dd hh:nn:ss"),
              c.cutoff);
  }
  // 90 years of days overflow a 16-bit number.
  test::ExpectFailure(err::kOverflow, [&] { IntervalPurgeCutoff(At("2024/03/01 10:05"), 90); });
}

// Data keeps 1 year and backup 2. With slot 2024/03/01 10:05 the cut-offs are 2023/03/02 00:00 and
// 2022/03/02 00:00, and rows exactly at a cut-off go because the delete uses <=.
TEST_F(IntervalBackupTest, EachDatabaseKeepsItsOwnRetention) {
  plant.SetConfig("DB", "Hozon", "1");
  plant.SetConfig("BackUpDB", "Hozon", "2");
  const int64_t a = plant.AddTag({.name = "A"});
  plant.WriteRawDay(MakeDateTime(2024, 3, 1), {{"A", {{600, 2}}}});
  for (db::Database* db : {&plant.data(), backup.get()}) {
    for (const char* date :
         {"2022/03/02 00:00", "2022/03/02 00:05", "2023/03/02 00:00", "2023/03/02 00:05"}) {
      Insert(*db, "D_5DAT", a, date, 1.0);
      Insert(*db, "D_30DAT", a, date, 1.0);
    }
  }

  ASSERT_EQ(Run(5, "2024/03/01 10:05:00"), 0);
  struct Expect {
    db::Database* db;
    const char* table;
    const char* date;
    bool kept;
  };
  const Expect cases[] = {
      {&plant.data(), "D_5DAT", "2023/03/02 00:00", false},
      {&plant.data(), "D_5DAT", "2023/03/02 00:05", true},
      {&plant.data(), "D_5DAT", "2022/03/02 00:05", false},
      {backup.get(), "D_5DAT", "2022/03/02 00:00", false},
      {backup.get(), "D_5DAT", "2022/03/02 00:05", true},
      {backup.get(), "D_5DAT", "2023/03/02 00:00", true},
      // Each build purges its own table only.
      {&plant.data(), "D_30DAT", "2022/03/02 00:00", true},
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE(std::string(x.db == backup.get() ? "backup " : "data ") + x.table + " " + x.date);
    EXPECT_EQ(Data(x.table, a, x.date, x.db).has_value(), x.kept);
  }
  // The slot's own row still reaches the backup alongside the purge.
  EXPECT_EQ(Data("D_5DAT", a, "2024/03/01 10:05", backup.get()), "2");
}

}  // namespace
}  // namespace velmori
