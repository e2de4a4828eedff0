#ifndef VELMORI_INTERVAL_TESTING_INTERVAL_TEST_PLANT_H_
#define VELMORI_INTERVAL_TESTING_INTERVAL_TEST_PLANT_H_

// What the interval tests share: a small plant, runs of either build
// in-process with the clock set, and the interval rows read back. The
// programs a run would start are recorded instead of started.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "interval/interval_build.h"
#include "interval/interval_run.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori::test {

inline const std::string kNull = "<null>";

inline DateTime At(const std::string& text) {
  DateTime t;
  EXPECT_TRUE(ParseDateTime(text, &t)) << text;
  return t;
}

class IntervalTest : public ::testing::Test {
 protected:
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  // Runs the build of `minutes` with the clock at `now`, without an
  // argument or with `argument`.
  int Run(int minutes, const std::string& now, const std::string& argument = "") {
    SetNowForTest(At(now));
    return RunIntervalAggregation(IntervalBuildFor(minutes), argument,
                                  [this](const std::string& line) {
                                    started.push_back(line);
                                    return start_succeeds;
                                  });
  }

  // DATA of a tag's row as text: nullopt for no row, kNull for Null.
  std::optional<std::string> Data(const std::string& table, int64_t tag_id, const std::string& date,
                                  db::Database* db = nullptr) {
    db::Database& target = db != nullptr ? *db : plant.data();
    auto rows = target.OpenRecordset("SELECT * FROM " + table + " WHERE TAG_ID = ? AND DATE = ?",
                                     db::RecordsetType::kSnapshot, {tag_id, At(date)});
    if (rows->RecordCount() == 0) return std::nullopt;
    rows->MoveFirst();
    const db::Value v = rows->Field("DATA");
    return v.IsNull() ? kNull : v.AsText();
  }

  int64_t RowCount(const std::string& table, db::Database* db = nullptr) {
    db::Database& target = db != nullptr ? *db : plant.data();
    auto rows =
        target.OpenRecordset("SELECT COUNT(*) AS N FROM " + table, db::RecordsetType::kSnapshot);
    rows->MoveFirst();
    return rows->Field("N").AsInteger();
  }

  PlantFixture plant;
  std::vector<std::string> started;
  bool start_succeeds = true;
};

}  // namespace velmori::test

#endif  // VELMORI_INTERVAL_TESTING_INTERVAL_TEST_PLANT_H_
