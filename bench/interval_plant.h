#ifndef VELMORI_BENCH_INTERVAL_PLANT_H_
#define VELMORI_BENCH_INTERVAL_PLANT_H_

// A plant on which fivecount and halfcount runs are timed: an installation
// made by the built mkinstall (its programs in its folder, as on a plant)
// with the tags of a working plant, one day of raw minute
// data with every minute filled, and the previous day's slots in the
// interval table, so that the key lookups and the purge meet a table of a
// realistic depth. That depth is what makes a slot costly: once the table
// holds a day of a tag's slots, the tag's entries of the tag-and-date
// index fill a page of their own, so each row a slot adds changes a page
// of its own, where a table of few slots per tag takes many tags' rows on
// one page (about 1.4 pages per row against 0.2). Every timed run is a later slot of the same day,
// so every run adds its rows, as every scheduled run of a working plant does.
//
// On a server its databases are the schemas "master" and "data" of a
// database of its own there; the folder keeps the configuration, the raw
// files and the log.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline_engine.h"
#include "bench/interval_floor.h"
#include "bench/process_run.h"
#include "core/testing/plant_fixture.h"
#include "interval/interval_build.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {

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
  bool on_server() const { return plant_->on_server(); }
  std::string server_uri() const { return on_server() ? plant_->server()->uri() : ""; }
  const std::vector<IntervalTag>& tags() const { return tags_; }  // in TAG order

  // The end of the next slot of the day not yet run; fails when none is
  // left. The day's last slot is not used: it ends at midnight, where the
  // readers also look into the next day's file, which the plant lacks.
  DateTime TakeSlot();
  // The same, but the next slot whose run starts no other program (the
  // chain's next at the half or full hour): for runs of the whole program.
  DateTime TakeUnchainedSlot();
  // One run of the slot ending at `end`, with the clock standing just
  // after it: the program on the files, its passes in the program's order
  // on a server. A run that fails is a std::runtime_error.
  void RunSlot(DateTime end) const;
  // The built program run for the slot ending at `end` as the scheduler
  // starts it: a process of its own, without argument, the clock standing
  // just after the slot's end (VELMORI_NOW). A run that fails is a
  // std::runtime_error.
  ProcessRun RunSlotProcess(DateTime end) const;
  // The floor of the same slot as a process of its own (interval_floor).
  ProcessRun RunFloorProcess(DateTime end) const;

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
  std::unique_ptr<test::PlantFixture> plant_;
  DateTime day_ = MakeDateTime(2024, 1, 5);
  std::vector<IntervalTag> tags_;
  int next_slot_ = 1;
};

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_INTERVAL_PLANT_H_
