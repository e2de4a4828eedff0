// The counter of the hour in progress when its reading at the hour's start
// cannot be read at all: the tag goes without a value, one line says why,
// and the pass goes on.

#include "snapcount/snapcount_pulse.h"

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "interval/testing/interval_test_plant.h"
#include "snapcount/snapcount_run.h"

namespace velmori {
namespace {

using velmori::test::At;
using velmori::test::PlantFixture;

TEST(SnapcountPulseTest, AnUnreadableStartLeavesTheCellAndLogsOneLine) {
  PlantFixture plant;
  const int64_t p = plant.AddTag({.name = "P", .kind = 1, .collection = 0, .pattern = "0"});
  // No day file of the 5th: the reader of the hour's start fails.
  SetNowForTest(At("2024/01/05 14:35:20"));
  auto tags = plant.master().OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                           db::RecordsetType::kSnapshot);
  tags->MoveFirst();
  auto rows = plant.data().OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = ?",
                                         db::RecordsetType::kDynaset, {"2024/1/5"});
  AggregationRun run;
  run.slot_end = SnapSlotEnd(Now());
  run.tag_cursor = tags.get();
  run.periods.hour_slot = 15;
  rows->AddNew();
  rows->SetField("TAG_ID", p);
  rows->SetField("DATE", "2024/1/5");

  IntegratePulseUpToNow(run, *rows, 130);
  rows->Update();

  EXPECT_EQ(plant.Cell("D_DDAT", p, "2024/1/5", "DATA_15"), "<null>");
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("前回値読込エラー  TAG=P"), std::string::npos) << log;
  EXPECT_EQ(log.find("前回値読込エラー", log.find("前回値読込エラー") + 1), std::string::npos);
  SetNowForTest(DateTime{-1});
}

}  // namespace
}  // namespace velmori
