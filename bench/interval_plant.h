#ifndef VELMORI_BENCH_INTERVAL_PLANT_H_
#define VELMORI_BENCH_INTERVAL_PLANT_H_

// A plant on which fivecount and halfcount runs are timed: a temporary
// installation with the tags of a working plant, one day of raw minute
// data with every minute filled, and the previous day's slots in the
// interval table, so that the key lookups and the purge meet a table of a
// realistic depth. Every timed run is a later slot of the same day, so
// every run adds its rows, as every scheduled run of a working plant does.
//
// On a server its databases are the schemas "master" and "data" of a
// database of its own there; the folder keeps the configuration, the raw
// files and the log.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline_engine.h"
#include "core/testing/plant_fixture.h"
#include "interval/interval_build.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {

struct IntervalTag {
  int64_t id;
  std::string name;
  int16_t kind;        // P種別
  int16_t collection;  // 収集種別
};

class IntervalPlant {
 public:
  // [DB] Hozon of the plant: its purge deletes the rows a year old.
  static constexpr int16_t kRetentionYears = 1;

  IntervalPlant(const IntervalBuild& build, int tag_count, bool on_server);
  ~IntervalPlant();
  IntervalPlant(const IntervalPlant&) = delete;
  IntervalPlant& operator=(const IntervalPlant&) = delete;

  const IntervalBuild& build() const { return build_; }
  int tag_count() const { return static_cast<int>(tags_.size()); }
  bool on_server() const { return server_ != nullptr; }
  std::string server_uri() const { return server_ ? server_->uri() : ""; }
  const std::vector<IntervalTag>& tags() const { return tags_; }  // in TAG order

  // The end of the next slot of the day not yet run; fails when none is
  // left. The day's last slot is not used: it ends at midnight, where the
  // readers also look into the next day's file, which the plant lacks.
  DateTime TakeSlot();
  // One run of the slot ending at `end`, with the clock standing just
  // after it: the program on the files, its passes in the program's order
  // on a server. A run that fails is a std::runtime_error.
  void RunSlot(DateTime end) const;

  // The plant's databases for the engine alone.
  std::unique_ptr<BaselineDb> BaselineMaster() const;
  std::unique_ptr<BaselineDb> BaselineData() const;

  // Bytes of the error log; a timed run that logs is not a clean one.
  int64_t LogBytes() const;

 private:
  void AddTags(db::Database& master, int tag_count);
  void WriteRawDay() const;
  void FillPreviousDay() const;
  void RunSlotOnServer(DateTime end) const;
  int SlotsPerDay() const { return 24 * 60 / build_.minutes; }

  const IntervalBuild& build_;
  test::PlantFixture plant_;
  std::unique_ptr<test::PgDatabase> server_;
  DateTime day_ = MakeDateTime(2024, 1, 5);
  std::vector<IntervalTag> tags_;
  int next_slot_ = 1;
};

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_INTERVAL_PLANT_H_
