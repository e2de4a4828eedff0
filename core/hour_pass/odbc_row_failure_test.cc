// An ODBC tag whose row of the day cannot be put into edit: the data
// database fails before the data source is asked. The routine logs that
// failure as it logs any of its own, and the pass, which stores the row
// next, ends with it: the run's failure names what went wrong with the
// database, not the empty edit that followed from it (3020).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/hour_pass/odbc_tags.h"
#include "core/run/aggregation_run.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "testsupport/pg_database.h"

namespace velmori {
namespace {

using test::DbEngine;
using test::PlantFixture;

const std::string kDay = "2024/1/5";

class OdbcRowFailureTest : public ::testing::TestWithParam<DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(GetParam());
  }
  std::unique_ptr<PlantFixture> plant;
};

TEST_P(OdbcRowFailureTest, ARowThatCannotBePutIntoEditEndsThePassWithItsCause) {
  const int64_t tag = plant->AddTag({.name = "O", .kind = 8});
  plant->data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                        {tag, kDay, "5.0"});
  auto tags = plant->master().OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                            db::RecordsetType::kSnapshot);
  AggregationRun run;
  run.master = &plant->master();
  run.data = &plant->data();
  run.tag_cursor = tags.get();
  run.periods.day_key = kDay;
  run.periods.hour_slot = 11;
  run.slot_count = 24;
  auto rows = plant->data().OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = ?",
                                          db::RecordsetType::kDynaset, {kDay});

  // Between the reading of the day's rows and the edit of the tag's row:
  // the server ends the connection, or another program deletes the row
  // (what a file can show of the same).
  std::string cause;
  if (plant->on_server()) {
    const db::Value pid =
        plant->data().OpenRecordset("SELECT pg_backend_pid() AS pid")->Field("pid");
    test::RunPsql(plant->server()->uri(), "SELECT pg_terminate_backend(" + pid.AsText() + ")");
    cause = "The connection to the database server was lost";
  } else {
    db::Database::Open(plant->Path("LX_DataBase/LXData.mdb").string())
        ->Execute("DELETE FROM D_DDAT WHERE TAG_ID = ?", {tag});
    cause = "Record is deleted";
  }

  try {
    ProcessOdbcTags(run, *rows);
    ADD_FAILURE() << "the pass went on";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), err::kDbGeneric);
    EXPECT_NE(f.description().find(cause), std::string::npos) << f.description();
  }
  // The routine's own line names the same cause.
  const std::string log = plant->TodaysLogText();
  EXPECT_NE(log.find("ODBCデータ取得エラー : TAGNAME = O ｴﾗｰ番号  3146DAO.Recordset"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(cause), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Engines, OdbcRowFailureTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
