// Times one fivecount run (a 5-minute slot into D_5DAT) on plants of 100,
// 1,000 and 5,000 tags, next to what the database engine alone needs for
// the same row reads and writes.
//
// Every timed run is a new slot of the same day, so every run adds its
// rows, as every scheduled run of a working plant does. The plant holds
// one earlier day of slots so the key lookups and the purge meet a table
// of a realistic depth.
//
// Counters:
//   sqlite_ms    the engine alone, committed as the run commits: the tag
//                master read in TAG order, per collected tag one lookup of
//                its (DATE, TAG_ID) row and one INSERT, the slot's rows
//                read again and one INSERT per calculated tag, the purge
//                DELETE; every write its own commit
//   ratio        run time / sqlite_ms
//   floor_ms     the engine alone, the same in one transaction
//   floor_ratio  run time / floor_ms
//   syncs        syncs (fsync, fdatasync) per run
//   raw_ms       the run's raw-file reads alone, one per collected tag

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/sync_count.h"
#include "core/raw_data.h"
#include "core/raw_data_writer.h"
#include "core/tag_fields.h"
#include "core/testing/plant_fixture.h"
#include "interval/interval_build.h"
#include "interval/interval_run.h"
#include "platform/program_folder.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace velmori::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- The engine alone ------------------------------------------------------

class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      Fail("open " + path);
    }
    sqlite3_busy_timeout(db_, 60 * 1000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~Sqlite() { sqlite3_close_v2(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
  }
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail(sql);
    return st;
  }
  // Steps to the end; the number of rows seen.
  int64_t Drain(sqlite3_stmt* st) {
    int64_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
    if (rc != SQLITE_DONE) Fail(sqlite3_sql(st));
    sqlite3_reset(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

void BindText(sqlite3_stmt* st, int i, const std::string& text) {
  sqlite3_bind_text(st, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

struct Tag {
  std::string name;
  int16_t kind;
  int16_t collection;
};

// A plant of `tag_count` tags: of every 20, 16 averages, 2 counters, one
// instantaneous and one calculated tag over the two tags before it.
class IntervalPlant {
 public:
  explicit IntervalPlant(int tag_count) {
    plant_.SetConfig("DB", "Hozon", "1");
    std::vector<int64_t> ids;
    for (int i = 0; i < tag_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "T%05d", i);
      const int r = i % 20;
      test::TagSpec spec{.name = name};
      if (r == 17 || r == 18) spec = {.name = name, .kind = 1, .collection = 0, .max = 1e9};
      if (r == 19 && ids.size() >= 2) {
        spec = {.name = name,
                .kind = 5,
                .formula = "A+B",
                .operands = {ids[ids.size() - 2], ids[ids.size() - 1]}};
      }
      if (r == 16) spec.collection = 0;
      ids.push_back(plant_.AddTag(spec));
      tags_.push_back({spec.name, spec.kind, spec.collection});
    }
    WriteRawDay(day_);
    plant_.CloseDatabases();
    FillPreviousDay(ids);
  }

  // The next slot of the day not yet run.
  DateTime TakeSlot() {
    if (next_slot_ >= 288) throw std::runtime_error("no slot of the day is left");
    return AddMinutes(day_, 5 * next_slot_++);
  }

  void RunSlot(const IntervalBuild& build, DateTime end) const {
    SetNowForTest(AddSeconds(end, 20));
    const int status = RunIntervalAggregation(build, FormatDateTime(end, "yyyy/mm/dd hh:nn:ss"),
                                              [](const std::string&) { return true; });
    if (status != 0) throw std::runtime_error("fivecount run failed");
  }

  const std::vector<Tag>& tags() const { return tags_; }
  std::string master_path() const { return plant_.Path("LX_DataBase/Velmori.mdb").string(); }
  std::string data_path() const { return plant_.Path("LX_DataBase/LXData.mdb").string(); }
  size_t LogBytes() const {
    std::error_code ec;
    size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(plant_.Path("LXLOG"), ec)) {
      bytes += entry.file_size();
    }
    return bytes;
  }

 private:
  void WriteRawDay(DateTime day) {
    std::map<std::string, std::map<int, double>> minutes;
    for (const Tag& tag : tags_) {
      if (!IsCollectedTag(tag.kind, tag.collection)) continue;
      auto& m = minutes[tag.name];
      for (int i = 0; i < 1440; ++i) m[i] = tag.kind == kPulseTag ? i * 3.0 : 50 + i % 7;
    }
    plant_.WriteRawDay(day, minutes);
  }

  // The previous day's slots as the schedule left them, in one commit.
  void FillPreviousDay(const std::vector<int64_t>& ids) {
    Sqlite data(data_path());
    data.Exec("BEGIN");
    sqlite3_stmt* insert = data.Prepare("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)");
    for (int slot = 1; slot <= 288; ++slot) {
      const std::string date = ToIsoText(AddMinutes(AddDays(day_, -1), 5 * slot));
      for (size_t i = 0; i < ids.size(); ++i) {
        if (!IsCollectedTag(tags_[i].kind, tags_[i].collection) && tags_[i].kind != kCalcTag) {
          continue;
        }
        sqlite3_bind_int64(insert, 1, ids[i]);
        BindText(insert, 2, date);
        sqlite3_bind_double(insert, 3, 50.5);
        data.Drain(insert);
      }
    }
    sqlite3_finalize(insert);
    data.Exec("COMMIT");
  }

  test::PlantFixture plant_;
  DateTime day_ = MakeDateTime(2024, 1, 5);
  std::vector<Tag> tags_;
  int next_slot_ = 1;
};

enum class Commits { kAsTheRun, kOneTransaction };

// The reads and writes of one fivecount slot straight against the engine.
void RunSqliteBaseline(const IntervalPlant& plant, DateTime slot_end, Commits commits) {
  Sqlite master(plant.master_path());
  Sqlite data(plant.data_path());
  const std::string date = ToIsoText(slot_end);
  if (commits == Commits::kOneTransaction) data.Exec("BEGIN IMMEDIATE");

  sqlite3_stmt* tags = master.Prepare("SELECT * FROM M_TAG ORDER BY TAG");
  master.Drain(tags);
  sqlite3_finalize(tags);

  sqlite3_stmt* find = data.Prepare("SELECT * FROM D_5DAT WHERE DATE = ? AND TAG_ID = ?");
  sqlite3_stmt* insert = data.Prepare("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)");
  int64_t id = 0;
  for (const Tag& tag : plant.tags()) {
    ++id;
    if (!IsCollectedTag(tag.kind, tag.collection)) continue;
    BindText(find, 1, date);
    sqlite3_bind_int64(find, 2, id);
    data.Drain(find);
    sqlite3_bind_int64(insert, 1, id);
    BindText(insert, 2, date);
    sqlite3_bind_double(insert, 3, 50.5);
    data.Drain(insert);
  }
  sqlite3_stmt* slot = data.Prepare("SELECT * FROM D_5DAT WHERE DATE = ?");
  BindText(slot, 1, date);
  data.Drain(slot);
  sqlite3_finalize(slot);
  id = 0;
  for (const Tag& tag : plant.tags()) {
    ++id;
    if (tag.kind != kCalcTag) continue;
    sqlite3_bind_int64(insert, 1, id);
    BindText(insert, 2, date);
    sqlite3_bind_double(insert, 3, 101);
    data.Drain(insert);
  }
  sqlite3_finalize(find);
  sqlite3_finalize(insert);
  sqlite3_stmt* purge = data.Prepare("DELETE FROM D_5DAT WHERE DATE <= ?");
  BindText(purge, 1, ToIsoText(AddDays(DateOnly(slot_end), -365)));
  data.Drain(purge);
  sqlite3_finalize(purge);
  if (commits == Commits::kOneTransaction) data.Exec("COMMIT");
}

// Takes the baseline's rows out again, so the run adds its own.
void RemoveSlot(const IntervalPlant& plant, DateTime slot_end) {
  Sqlite data(plant.data_path());
  sqlite3_stmt* st = data.Prepare("DELETE FROM D_5DAT WHERE DATE = ?");
  BindText(st, 1, ToIsoText(slot_end));
  data.Drain(st);
  sqlite3_finalize(st);
}

void ReadRawSlot(const IntervalPlant& plant, DateTime slot_end) {
  int16_t record = 1;
  RawDayFiles files;  // as a run keeps them
  const std::string_view failure = RawDataGetValueFailureMessage(5);
  for (const Tag& tag : plant.tags()) {
    if (!IsCollectedTag(tag.kind, tag.collection)) continue;
    const RawReaderContext ctx{ProgramFolder(), slot_end, record++, 5, &files};
    benchmark::DoNotOptimize(RawDataGetValue(ctx, tag.kind, tag.collection, tag.name, failure));
  }
}

void FivecountRun(benchmark::State& state) {
  std::unique_ptr<IntervalPlant> plant;
  try {
    plant = std::make_unique<IntervalPlant>(static_cast<int>(state.range(0)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const IntervalBuild& build = IntervalBuildFor(5);
  const size_t log_bytes = plant->LogBytes();
  double run_s = 0, sqlite_s = 0, floor_s = 0, raw_s = 0;
  int64_t syncs = 0;
  for (auto _ : state) {
    try {
      state.PauseTiming();
      const DateTime slot = plant->TakeSlot();
      Clock::time_point start = Clock::now();
      RunSqliteBaseline(*plant, slot, Commits::kAsTheRun);
      sqlite_s += SecondsSince(start);
      RemoveSlot(*plant, slot);
      start = Clock::now();
      RunSqliteBaseline(*plant, slot, Commits::kOneTransaction);
      floor_s += SecondsSince(start);
      RemoveSlot(*plant, slot);
      start = Clock::now();
      ReadRawSlot(*plant, slot);
      raw_s += SecondsSince(start);
      state.ResumeTiming();

      const int64_t syncs_before = SyncsSoFar();
      start = Clock::now();
      plant->RunSlot(build, slot);
      run_s += SecondsSince(start);
      syncs += SyncsSoFar() - syncs_before;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  SetNowForTest(DateTime{-1});
  if (state.error_occurred()) return;
  if (plant->LogBytes() != log_bytes) {
    state.SkipWithError("a timed run wrote to the error log: its time is not a clean run's");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = sqlite_s / n * 1e3;
  state.counters["ratio"] = run_s / sqlite_s;
  state.counters["floor_ms"] = floor_s / n * 1e3;
  state.counters["floor_ratio"] = run_s / floor_s;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
  state.counters["raw_ms"] = raw_s / n * 1e3;
}

int Iterations(int tags) { return tags <= 100 ? 30 : tags <= 1000 ? 10 : 4; }

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  for (int tags : {100, 1000, 5000}) {
    benchmark::RegisterBenchmark("FivecountRun", velmori::bench::FivecountRun)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(velmori::bench::Iterations(tags))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
