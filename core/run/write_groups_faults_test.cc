// A group's commit that fails, on each engine: the failure ends the pass,
// and neither database holds a part of the group.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/run/write_groups.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/error.h"
#include "platform/db/testing/engine_wrapper.h"

namespace velmori {
namespace {

constexpr char kCut[] = "the commit was cut off";

class WriteGroupFaultsTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<test::PlantFixture>(GetParam());
    for (db::Database* db : {&plant->master(), &plant->data()})
      db->CreateTable("T_GROUP", {{"N", "INTEGER"}});
  }

  // Rows of T_GROUP in the memory (master) and the cells (data), as
  // another program sees them.
  std::string Stored() {
    plant->ReopenDatabases();
    std::string stored;
    for (db::Database* db : {&plant->master(), &plant->data()}) {
      auto set =
          db->OpenRecordset("SELECT COUNT(*) AS C FROM T_GROUP", db::RecordsetType::kSnapshot);
      stored += (stored.empty() ? "" : "/") + std::to_string(set->Field("C").AsInteger());
    }
    return stored;
  }

  // One whole group of rows, written to both databases.
  void WriteGroup(WriteGroups& groups) {
    for (int n = 0; n < kRowsPerWriteGroup; ++n) {
      groups.BeginRow();
      plant->master().Execute("INSERT INTO T_GROUP (N) VALUES (?)", {n});
      plant->data().Execute("INSERT INTO T_GROUP (N) VALUES (?)", {n});
      groups.EndRow();
    }
  }

  std::unique_ptr<test::PlantFixture> plant;
};

INSTANTIATE_TEST_SUITE_P(Engines, WriteGroupFaultsTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

// The memory commits first, by design: a failed commit of the cells leaves
// the memory's rows, which the next run of the hour writes the cells from.
TEST_P(WriteGroupFaultsTest, AFailedCommitIsToldAndLeavesNoHalfGroup) {
  struct Case {
    const char* call;
    int nth;             // from the group's first row
    const char* stored;  // memory/cells
  } cases[] = {
      {"SendWrites", 1, "0/0"},  // the cells' writes, sent before the memory commits
      {"Commit", 1, "0/0"},      // the memory's
      {"Commit", 2, "50/0"},     // the cells'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
    for (db::Database* db : {&plant->master(), &plant->data()}) db->Execute("DELETE FROM T_GROUP");
    int pauses = 0;
    {
      db::WrapEngines wrap;
      plant->ReopenDatabases();
      wrap.Fail(c.call, c.nth, Failure(err::kDbGeneric, "test", kCut));
      try {
        WriteGroups groups([&](int) { ++pauses; }, &plant->master(), plant->data());
        WriteGroup(groups);
        ADD_FAILURE() << "the commit's failure was not told";
      } catch (const Failure& f) {
        EXPECT_EQ(f.description(), kCut);
      }
    }
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(Stored(), c.stored);
    // Nothing is left locked: the next group goes in whole.
    {
      WriteGroups groups(nullptr, &plant->master(), plant->data());
      WriteGroup(groups);
    }
    EXPECT_EQ(Stored(), c.stored == std::string("0/0") ? "50/50" : "100/50");
  }
}

}  // namespace
}  // namespace velmori
