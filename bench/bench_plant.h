#ifndef VELMORI_BENCH_BENCH_PLANT_H_
#define VELMORI_BENCH_BENCH_PLANT_H_

// A plant of a chosen size on which hourly runs are timed: a temporary
// installation with the tags, one day of raw minute data with every minute
// filled, and the rows the day's first hour creates. Every timed hour is a
// later hour of that same day, so each run finds its rows and updates
// them, as almost every run of a working plant does.
//
// A plant on a server keeps its databases as the schemas "master" and
// "data" of a database of its own on the cluster VELMORI_TEST_PG names;
// its folder still holds the configuration, the raw files and the log.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline_target.h"
#include "core/periods/business_period.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {

// The configured starts of the business day, month and year.
inline constexpr BusinessCalendar kCalendar = {
    .day_start_hour = 1, .month_start_day = 1, .year_start_month = 1};
// [DB] Hozon: the purge runs, but the expired keys hold no rows.
inline constexpr int16_t kRetentionYears = 5;
// The runs measured without the plant's pause per row.
inline constexpr std::chrono::milliseconds kNoPause{0};

// "INSERT INTO M_TAG (" and the tag columns the plants fill, up to the
// closing bracket of the list: each plant adds its own values.
std::string TagInsertHead();

// A plant's two databases as the schemas "master" and "data" of the
// server's database, empty but for the master's default rows.
void MakeServerSchemas(const test::PgDatabase& server);

// The benchmark's own plant of state.range(0) tags; none, and the benchmark
// skipped, when it cannot be made.
template <typename Plant>
std::unique_ptr<Plant> MakePlant(benchmark::State& state, bool on_server) {
  try {
    return std::make_unique<Plant>(static_cast<int>(state.range(0)), on_server);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// What a benchmark's iterations add up.
struct RunTotals {
  double run_s = 0;    // the timed runs
  double floor_s = 0;  // the engine alone, one transaction per database
  double raw_s = 0;    // the runs' raw-file reads alone
  // On a server: the layer's exchanges with it, and the floor's.
  int64_t round_trips = 0;
  int64_t floor_round_trips = 0;
};

// The end of a benchmark's runs. False, and the benchmark skipped, when a
// run failed or a timed run wrote to the error log (which grew from
// `log_bytes_before` to `log_bytes_after`): its time is not a clean run's.
// Else sets, each per run, raw_ms and floor_ms, the floor of the whole
// job: the engine's one transaction per database and the raw reads, as
// every run reads its raw minutes as well as its rows; and floor_ratio,
// the run's time over it. On a server (`server_uri` not empty) also
// round_trips, floor_round_trips and the server's durability
// (ReportServerDurability).
bool FinishRun(benchmark::State& state, const RunTotals& totals, int64_t log_bytes_before,
               int64_t log_bytes_after, const std::string& server_uri);

// The server's fsync and synchronous_commit as SHOW gives them, in the
// benchmark's label and as the counters server_fsync and
// server_sync_commit (1 on, 0 off): a time taken without the syncs a
// plant's server makes at every commit shows as such.
void ReportServerDurability(benchmark::State& state, const std::string& server_uri);

// Keeps the benchmark's timer stopped for a scope, also when it is left by
// an exception.
class Untimed {
 public:
  explicit Untimed(benchmark::State& state) : state_(state) { state_.PauseTiming(); }
  ~Untimed() { state_.ResumeTiming(); }
  Untimed(const Untimed&) = delete;
  Untimed& operator=(const Untimed&) = delete;

 private:
  benchmark::State& state_;
};

struct BenchTag {
  std::string name;
  int16_t kind;        // P種別
  int16_t collection;  // 収集種別
};

class BenchPlant {
 public:
  // Makes the installation and runs the day's first hour, which adds the
  // day, month and year rows and seeds the counter memory.
  explicit BenchPlant(int tag_count, bool on_server = false);
  ~BenchPlant();
  BenchPlant(const BenchPlant&) = delete;
  BenchPlant& operator=(const BenchPlant&) = delete;

  // Hours of the day left to run. The last hour of the day is not used:
  // its slot ends at midnight, where the readers also look into the next
  // day's file, which a one-day plant does not have.
  int FreshHoursLeft() const { return kLastHour - next_hour_ + 1; }
  // The end of the next hour not yet run; fails when none is left.
  DateTime TakeFreshHour();

  // One run of the hour ending at `slot_end`, with the clock standing a
  // few minutes after it (the run aggregates "the hour that has just
  // ended", so the counters take their previous reading from the memory).
  // A run that does not end with status 0 is a std::runtime_error.
  void RunHour(DateTime slot_end, std::chrono::milliseconds pause) const;

  // The pauses one run takes: one per tag of the master, one per row of the
  // business day (month roll-up) and of the business month (year roll-up).
  int64_t PausesPerRun(DateTime slot_end) const;

  // Bytes of the day's error log; a timed run that logs is not a clean one.
  int64_t LogBytes() const;
  std::string LogText() const { return plant_.TodaysLogText(); }
  std::string folder() const { return plant_.folder().string(); }

  // The plant's first day, whose raw file the plant is made with.
  DateTime first_day() const { return day_; }
  // The raw file of `day`, written as the first day's is: for runs that go
  // on past the first day.
  void WriteRawDay(DateTime day) const;

  const std::vector<BenchTag>& tags() const { return tags_; }  // in TAG order
  // A key of the plant's configuration, e.g. [DB] Name for the runs the
  // benchmark starts itself.
  void SetConfig(const std::string& section, const std::string& key, const std::string& value) {
    plant_.SetConfig(section, key, value);
  }

  // The plant's databases, for the baselines and for a look at the rows.
  BaselineTarget target() const;
  std::unique_ptr<db::Database> OpenMaster() const;
  std::unique_ptr<db::Database> OpenData() const;

  static BusinessPeriods PeriodsOf(DateTime slot_end);

 private:
  static constexpr int kFirstHour = 2;
  static constexpr int kLastHour = 23;

  void AddTags(db::Database& master, int tag_count);
  // The run's passes in the order the program runs them, on the server's
  // schemas.
  void RunHourOnServer(DateTime slot_end, std::chrono::milliseconds pause) const;

  test::PlantFixture plant_;
  std::unique_ptr<test::PgDatabase> server_;
  DateTime day_;
  std::vector<BenchTag> tags_;
  int next_hour_ = kFirstHour;
};

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_BENCH_PLANT_H_
