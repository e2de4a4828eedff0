// The readers of the hour in progress against one day file: windows from
// the hour's first minute up to the clock's minute, the instant reading at
// the clock's minute, and the counter's reading at the hour's start.

#include "snapcount/snapcount_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "interval/testing/interval_test_plant.h"
#include "snapcount/snapcount_run.h"

namespace velmori {
namespace {

using velmori::test::At;
using velmori::test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;

class SnapcountReadersTest : public ::testing::Test {
 protected:
  SnapcountReadersTest() {
    plant.AddTag({.name = "T"});
    // 14:00 to 14:59 read their minute of the hour, 14:10 to 14:19 are
    // missing; 15:00 is 100, 00:00 is 5 and 23:00 to 23:59 read 2.
    Minutes m;
    for (int i = 840; i < 900; ++i) {
      if (i < 850 || i >= 860) m["T"][i] = i - 840;
    }
    m["T"][900] = 100;
    m["T"][0] = 5;
    for (int i = 1380; i < 1440; ++i) m["T"][i] = 2;
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  }
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  // The readers' context of a run started at `now`, at record 1.
  RawReaderContext ContextAt(const std::string& now) {
    SetNowForTest(At(now));
    return RawReaderContext{plant.folder(), SnapSlotEnd(Now()), 1, kHourMinutes};
  }

  PlantFixture plant;
};

TEST_F(SnapcountReadersTest, ARunThatOutlastsItsHourStillReadsThatHourOnly) {
  // Started at 14:35 for the hour 14:00-15:00; the clock has passed 15:00
  // by the time the tag is read.
  const RawReaderContext ctx = ContextAt("2024/01/05 14:35:00");
  SetNowForTest(At("2024/01/05 15:02:00"));
  EXPECT_EQ(RawDataGetCountUpToNow(ctx, 900, "T"), 49);
  EXPECT_EQ(RawDataGetStatUpToNow(ctx, 900, "T", kRawMaximum), 59);
}

TEST_F(SnapcountReadersTest, WindowsRunFromTheHoursFirstMinuteUpToNow) {
  constexpr double kNone = kMissingValue;
  struct Case {
    const char* now;
    double count, average, maximum, minimum, sum;
  };
  const Case cases[] = {
      // Minute 0: the single minute 14:00, whose reading is 0.
      {"2024/01/05 14:00:00", 0, 0, 0, 0, 0},
      // 14:00 to 14:35 without the missing 14:10 to 14:19; 14:36 on is
      // already written but not yet part of the hour so far.
      {"2024/01/05 14:35:20", 25, 485.0 / 26, 35, 0, 485},
      {"2024/01/05 14:59:59", 49, 1625.0 / 50, 59, 0, 1625},
      {"2024/01/05 15:00:30", 1, 100, 100, 100, 100},
      // Nothing written yet in the hour.
      {"2024/01/05 16:10:00", 0, kNone, kNone, kNone, kNone},
      // The hour 23 ends tomorrow, but it is read from today's file.
      {"2024/01/05 23:40:00", 41, 2, 2, 2, 82},
      {"2024/01/05 00:00:00", 1, 5, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    const RawReaderContext ctx = ContextAt(c.now);
    const int16_t p = static_cast<int16_t>(ToCivil(ctx.slot_end).hour * 60);
    EXPECT_EQ(RawDataGetCountUpToNow(ctx, p, "T"), c.count);
    EXPECT_DOUBLE_EQ(RawDataGetStatUpToNow(ctx, p, "T", kRawAverage), c.average);
    EXPECT_EQ(RawDataGetStatUpToNow(ctx, p, "T", kRawMaximum), c.maximum);
    EXPECT_EQ(RawDataGetStatUpToNow(ctx, p, "T", kRawMinimum), c.minimum);
    EXPECT_EQ(RawDataGetStatUpToNow(ctx, p, "T", kRawSum), c.sum);
    // Another tag's record counts as missing.
    EXPECT_EQ(RawDataGetCountUpToNow(ctx, p, "U"), kNone);
    EXPECT_EQ(RawDataGetStatUpToNow(ctx, p, "U", kRawSum), kNone);
  }
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(SnapcountReadersTest, TheValueOfEachKindOfCollection) {
  struct Case {
    const char* now;
    int16_t tag_kind, collection;
    bool missing;
    double value;
  };
  const Case cases[] = {
      {"2024/01/05 14:35:20", 0, 1, false, 485.0 / 26},
      {"2024/01/05 14:35:20", 0, 2, false, 35},
      {"2024/01/05 14:35:20", 0, 3, false, 0},
      {"2024/01/05 14:35:20", 0, 4, false, 485},
      {"2024/01/05 14:35:20", 6, 4, false, 25},  // operating minutes
      {"2024/01/05 16:10:00", 0, 1, true, 0},
      // The instant reading: the clock's minute, else up to three before.
      {"2024/01/05 14:35:20", 0, 0, false, 35},
      {"2024/01/05 14:12:00", 0, 0, false, 9},
      {"2024/01/05 14:13:00", 0, 0, true, 0},
      {"2024/01/05 23:59:00", 9, 0, false, 2},
      {"2024/01/05 00:00:00", 0, 0, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " " + std::to_string(c.collection));
    AggregationRun run;
    run.slot_end = ContextAt(c.now).slot_end;
    const RawValue v = RawDataGetValueUpToNow(run, c.tag_kind, c.collection, "T");
    EXPECT_EQ(v.missing, c.missing);
    if (!c.missing) {
      EXPECT_DOUBLE_EQ(v.value, c.value);
    }
  }
  EXPECT_EQ(plant.TodaysLogText(), "");

  // Without the day file every kind fails its reading: one line each, and
  // the value is missing.
  AggregationRun run;
  run.slot_end = ContextAt("2024/01/06 10:30:00").slot_end;
  for (int16_t collection : {0, 1, 4}) {
    EXPECT_TRUE(RawDataGetValueUpToNow(run, 0, collection, "T").missing);
  }
  const std::string log = plant.TodaysLogText();
  const std::string line = "集計 RawDataGetValueエラー発生   Value:   Index:999\r\n";
  size_t lines = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << log;
}

TEST_F(SnapcountReadersTest, TheCountersReadingAtTheHoursStart) {
  struct Case {
    const char* now;
    const char* tag;
    double previous;
  };
  const Case cases[] = {
      {"2024/01/05 14:35:00", "T", 0},
      {"2024/01/05 15:00:30", "T", 100},
      {"2024/01/05 16:10:00", "T", kMissingValue},
      // The hour 23: today's 23:00, found by name in today's file.
      {"2024/01/05 23:40:00", "T", 2},
      {"2024/01/05 23:40:00", "U", kMissingValue},
      {"2024/01/05 00:00:00", "T", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " " + c.tag);
    EXPECT_EQ(RawDataGetPrevCounterOfHour(ContextAt(c.now), c.tag), c.previous);
  }
}

}  // namespace
}  // namespace velmori
