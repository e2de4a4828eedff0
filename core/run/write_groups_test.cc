#include "core/run/write_groups.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

class WriteGroupsTest : public ::testing::Test {
 protected:
  WriteGroupsTest() {
    memory = db::Database::Create(temp.Path("Velmori.mdb").string());
    cells = db::Database::Create(temp.Path("LXData.mdb").string());
    for (db::Database* db : {memory.get(), cells.get()}) db->CreateTable("T", {{"N", "INTEGER"}});
  }

  // Rows of T as another program sees them.
  int64_t Count(const char* name) {
    auto other = db::Database::Open(temp.Path(name).string());
    auto rs = other->OpenRecordset("SELECT COUNT(*) AS C FROM T", db::RecordsetType::kSnapshot);
    return rs->Field("C").AsInteger();
  }

  // Whether another program could take the write lock of the database now,
  // without waiting.
  bool Writable(const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open(temp.Path(name).c_str(), &db);
    const bool ok =
        sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  }

  void Row(WriteGroups& groups, int n) {
    groups.BeginRow();
    memory->Execute("INSERT INTO T (N) VALUES (?)", {n});
    cells->Execute("INSERT INTO T (N) VALUES (?)", {n});
    groups.EndRow();
  }

  test::TempFolder temp{"velmori-groups"};
  std::unique_ptr<db::Database> memory, cells;
};

TEST_F(WriteGroupsTest, EachGroupIsCommittedBeforeItsPauseAndNoLockIsHeldAcrossIt) {
  std::vector<std::string> pauses;
  {
    WriteGroups groups(
        [&](int rows) {
          pauses.push_back(std::to_string(rows) + " rows, " + std::to_string(Count("Velmori.mdb")) +
                           "/" + std::to_string(Count("LXData.mdb")) + " stored" +
                           (Writable("Velmori.mdb") && Writable("LXData.mdb") ? "" : ", locked"));
        },
        memory.get(), *cells);
    for (int n = 0; n < 2 * kRowsPerWriteGroup + 7; ++n) Row(groups, n);
    groups.Finish();
    groups.Finish();  // nothing left to commit
  }
  EXPECT_EQ(pauses, (std::vector<std::string>{"50 rows, 50/50 stored", "50 rows, 100/100 stored",
                                              "7 rows, 107/107 stored"}));
}

TEST_F(WriteGroupsTest, AGroupLeftOpenByAFailureIsUndoneWhole) {
  int pauses = 0;
  try {
    WriteGroups groups([&](int) { ++pauses; }, memory.get(), *cells);
    for (int n = 0; n < kRowsPerWriteGroup + 3; ++n) Row(groups, n);
    throw std::runtime_error("a failure in the second group");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(Count("Velmori.mdb"), kRowsPerWriteGroup);
  EXPECT_EQ(Count("LXData.mdb"), kRowsPerWriteGroup);
  // The databases take new writes, and new groups, at once.
  WriteGroups groups(nullptr, nullptr, *cells);
  Row(groups, 0);
  groups.Finish();
  EXPECT_EQ(Count("LXData.mdb"), kRowsPerWriteGroup + 1);
}

// The reader is told each group's first row as the group opens: the
// group open when it is set (its sets read in it) at once.
TEST_F(WriteGroupsTest, EachGroupIsReadAsItOpensFromItsFirstRow) {
  std::vector<int> reads;
  WriteGroups groups(nullptr, memory.get(), *cells);
  groups.BeginRow();  // opens the first group, as a pass does before its sets
  groups.SetGroupReader([&](int first_row) { reads.push_back(first_row); });
  for (int n = 0; n < 2 * kRowsPerWriteGroup + 7; ++n) Row(groups, n);
  groups.Finish();
  EXPECT_EQ(reads, (std::vector<int>{0, kRowsPerWriteGroup, 2 * kRowsPerWriteGroup}));
  EXPECT_EQ(GroupKeys({db::Value(1), db::Value(2), db::Value(3)}, 2),
            std::vector<db::Value>{db::Value(3)});
  EXPECT_TRUE(GroupKeys({db::Value(1)}, kRowsPerWriteGroup).empty());
}

}  // namespace
}  // namespace velmori
