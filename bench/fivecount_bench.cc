// Times one fivecount run (a 5-minute slot into D_5DAT) on plants of 100,
// 1,000 and 5,000 tags, next to what the database engine alone needs for
// the same row reads and writes; with VELMORI_TEST_PG (a cluster's base URI,
// PGPASSFILE its password file) also, as FivecountRunServer at 1,000 and
// 5,000 tags, on plants whose databases are on that server, the run's passes
// driven in-process on two sessions of the server.
//
// Every timed run is a new slot of the same day, so every run adds its
// rows, as every scheduled run of a working plant does. The plant holds
// one earlier day of slots so the key lookups and the purge meet a table
// of a realistic depth.
//
// Counters:
//   sqlite_ms    the engine alone, committed as the run commits: the tag
//                master read in TAG order, the slot's rows read, one
//                INSERT per collected tag, the slot's rows read again and
//                one INSERT per calculated tag, committed in groups of
//                master rows as the run's, then the purge DELETE
//   ratio        run time / sqlite_ms
//   floor_ms     the engine alone, the same in one transaction
//   floor_ratio  run time / floor_ms
//   syncs        syncs (fsync, fdatasync) per run
//   raw_ms       the run's raw-file reads alone, one per collected tag
// FivecountRunServer: floor_ms (over libpq, prepared statements, one
// transaction), floor_ratio and raw_ms as above; in place of syncs
// round_trips, the layer's exchanges with the server per run, and
// floor_round_trips, the floor's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/baseline_engine.h"
#include "bench/bench_plant.h"
#include "bench/sync_count.h"
#include "core/raw_data.h"
#include "core/raw_data_writer.h"
#include "core/schema.h"
#include "core/tag_fields.h"
#include "core/testing/plant_fixture.h"
#include "core/write_groups.h"
#include "interval/interval_backup.h"
#include "interval/interval_build.h"
#include "interval/interval_pass.h"
#include "interval/interval_run.h"
#include "interval/interval_run_state.h"
#include "platform/db/db.h"
#include "platform/db/db_pg.h"
#include "platform/program_folder.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Tag {
  std::string name;
  int16_t kind;
  int16_t collection;
};

// A plant of `tag_count` tags: of every 20, 16 averages, 2 counters, one
// instantaneous and one calculated tag over the two tags before it. On a
// server its databases are the schemas "master" and "data" of a database
// of its own there; the folder keeps the configuration, raw files and log.
class IntervalPlant {
 public:
  IntervalPlant(int tag_count, bool on_server) {
    plant_.SetConfig("DB", "Hozon", std::to_string(kRetentionYears));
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
    if (on_server) MoveToServer();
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
    if (server_) {
      RunSlotOnServer(build, end);
      return;
    }
    const int status = RunIntervalAggregation(build, FormatDateTime(end, "yyyy/mm/dd hh:nn:ss"),
                                              [](const std::string&) { return true; });
    if (status != 0) throw std::runtime_error("fivecount run failed");
  }

  const std::vector<Tag>& tags() const { return tags_; }
  std::unique_ptr<BaselineDb> BaselineMaster() const {
    return server_ ? OpenServerBaseline(server_->uri(), "master")
                   : OpenSqliteBaseline(plant_.Path("LX_DataBase/Velmori.mdb").string(), "NORMAL");
  }
  std::unique_ptr<BaselineDb> BaselineData() const {
    return server_ ? OpenServerBaseline(server_->uri(), "data")
                   : OpenSqliteBaseline(plant_.Path("LX_DataBase/LXData.mdb").string(), "NORMAL");
  }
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

  // The tag master, as the fixture made it, into a server's new schemas.
  void MoveToServer() {
    if (!test::PgAvailable()) throw std::runtime_error(test::kNoPgCluster);
    server_ = std::make_unique<test::PgDatabase>();
    MakeServerSchemas(*server_);
    auto master = db::Database::OpenServer(server_->uri(), "master");
    auto tags = plant_.master().OpenRecordset("M_TAG", db::RecordsetType::kSnapshot);
    std::string names, marks;
    for (int j = 0; j < tags->FieldCount(); ++j) {
      names += (j > 0 ? ", \"" : "\"") + tags->FieldName(j) + "\"";
      marks += j > 0 ? ", ?" : "?";
    }
    db::Transaction t(*master);
    for (tags->MoveFirst(); !tags->Eof(); tags->MoveNext()) {
      std::vector<db::Value> row;
      for (int j = 0; j < tags->FieldCount(); ++j) row.push_back(tags->Field(j));
      master->Execute("INSERT INTO M_TAG (" + names + ") VALUES (" + marks + ")", row);
    }
    t.Commit();
  }

  // fivecount's passes in the order the program runs them, on the server.
  void RunSlotOnServer(const IntervalBuild& build, DateTime end) const {
    const auto master = db::Database::OpenServer(server_->uri(), "master");
    const auto data = db::Database::OpenServer(server_->uri(), "data");
    const auto tag_cursor =
        master->OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG", db::RecordsetType::kSnapshot);
    IntervalRun run;
    run.build = &build;
    run.slot = SlotOf(build, end);
    run.master = master.get();
    run.data = data.get();
    run.tag_cursor = tag_cursor.get();
    AggregateInterval(run);
    PurgeOldIntervalRows(run, kRetentionYears, Target::kData);
    tag_cursor->Close();
    master->Close();
    data->Close();
  }

  // The previous day's slots as the schedule left them, in one commit.
  void FillPreviousDay(const std::vector<int64_t>& ids) {
    const std::unique_ptr<BaselineDb> data = BaselineData();
    data->Begin();
    const std::unique_ptr<BaselineStmt> insert =
        data->Prepare("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)");
    for (int slot = 1; slot <= 288; ++slot) {
      const std::string date = ToIsoText(AddMinutes(AddDays(day_, -1), 5 * slot));
      for (size_t i = 0; i < ids.size(); ++i) {
        if (!IsCollectedTag(tags_[i].kind, tags_[i].collection) && tags_[i].kind != kCalcTag) {
          continue;
        }
        insert->Bind(1, ids[i]);
        insert->Bind(2, Cell(date));
        insert->Bind(3, 50.5);
        insert->Write();
      }
    }
    data->Commit();
  }

  static constexpr int16_t kRetentionYears = 1;  // [DB] Hozon

  test::PlantFixture plant_;
  std::unique_ptr<test::PgDatabase> server_;
  DateTime day_ = MakeDateTime(2024, 1, 5);
  std::vector<Tag> tags_;
  int next_slot_ = 1;
};

enum class Commits { kAsTheRun, kOneTransaction };

// The baseline's commits: as the run makes them, one per group of master
// rows (write_groups.h), or one for everything.
class BaselineGroups {
 public:
  BaselineGroups(BaselineDb& data, Commits commits) : data_(data), commits_(commits) {
    data_.Begin();
    open_ = true;
  }
  void BeginRow() {
    if (!open_) data_.Begin();
    open_ = true;
  }
  void EndRow() {
    if (commits_ == Commits::kAsTheRun && ++rows_ == kRowsPerWriteGroup) Finish();
  }
  void Finish() {
    if (open_) data_.Commit();
    open_ = false;
    rows_ = 0;
  }

 private:
  BaselineDb& data_;
  Commits commits_;
  bool open_ = false;
  int rows_ = 0;
};

// The reads and writes of one fivecount slot straight against the engine.
void RunBaseline(const IntervalPlant& plant, DateTime slot_end, Commits commits) {
  const std::unique_ptr<BaselineDb> master = plant.BaselineMaster();
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  const Cell date = ToIsoText(slot_end);
  BaselineGroups groups(*data, commits);

  master->Prepare("SELECT * FROM M_TAG ORDER BY TAG")->Drain();

  const auto slot = data->Prepare("SELECT * FROM D_5DAT WHERE DATE = ?");
  slot->Bind(1, date);
  slot->Drain();
  const auto insert = data->Prepare("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)");
  int64_t id = 0;
  for (const Tag& tag : plant.tags()) {
    ++id;
    groups.BeginRow();
    if (IsCollectedTag(tag.kind, tag.collection)) {
      insert->Bind(1, id);
      insert->Bind(2, date);
      insert->Bind(3, 50.5);
      insert->Write();
    }
    groups.EndRow();
  }
  groups.BeginRow();
  slot->Bind(1, date);
  slot->Drain();
  id = 0;
  for (const Tag& tag : plant.tags()) {
    ++id;
    if (tag.kind != kCalcTag) continue;
    groups.BeginRow();
    insert->Bind(1, id);
    insert->Bind(2, date);
    insert->Bind(3, 101.0);
    insert->Write();
    groups.EndRow();
  }
  // The run's purge is a statement of its own; the floor's joins the rest.
  if (commits == Commits::kAsTheRun) groups.Finish();
  const auto purge = data->Prepare("DELETE FROM D_5DAT WHERE DATE <= ?");
  purge->Bind(1, Cell(ToIsoText(AddDays(DateOnly(slot_end), -365))));
  purge->Write();
  groups.Finish();
}

// Takes the baseline's rows out again, so the run adds its own.
void RemoveSlot(const IntervalPlant& plant, DateTime slot_end) {
  const std::unique_ptr<BaselineDb> data = plant.BaselineData();
  const auto st = data->Prepare("DELETE FROM D_5DAT WHERE DATE = ?");
  st->Bind(1, Cell(ToIsoText(slot_end)));
  st->Write();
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

void FivecountRunServer(benchmark::State& state) {
  const std::unique_ptr<IntervalPlant> plant = MakePlant<IntervalPlant>(state, true);
  if (!plant) return;
  const IntervalBuild& build = IntervalBuildFor(5);
  const size_t log_bytes = plant->LogBytes();
  RunTotals t;
  for (auto _ : state) {
    try {
      state.PauseTiming();
      const DateTime slot = plant->TakeSlot();
      const int64_t floor_before = BaselineRoundTrips();
      Clock::time_point start = Clock::now();
      RunBaseline(*plant, slot, Commits::kOneTransaction);
      t.floor_s += SecondsSince(start);
      t.floor_round_trips += BaselineRoundTrips() - floor_before;
      RemoveSlot(*plant, slot);
      start = Clock::now();
      ReadRawSlot(*plant, slot);
      t.raw_s += SecondsSince(start);
      state.ResumeTiming();

      const int64_t before = db::ServerRoundTrips();
      start = Clock::now();
      plant->RunSlot(build, slot);
      t.run_s += SecondsSince(start);
      t.round_trips += db::ServerRoundTrips() - before;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  SetNowForTest(DateTime{-1});
  FinishRun(state, t, static_cast<int64_t>(log_bytes), static_cast<int64_t>(plant->LogBytes()),
            true);
}

void FivecountRun(benchmark::State& state) {
  const std::unique_ptr<IntervalPlant> plant = MakePlant<IntervalPlant>(state, false);
  if (!plant) return;
  const IntervalBuild& build = IntervalBuildFor(5);
  const size_t log_bytes = plant->LogBytes();
  RunTotals t;
  double sqlite_s = 0;
  int64_t syncs = 0;
  for (auto _ : state) {
    try {
      state.PauseTiming();
      const DateTime slot = plant->TakeSlot();
      Clock::time_point start = Clock::now();
      RunBaseline(*plant, slot, Commits::kAsTheRun);
      sqlite_s += SecondsSince(start);
      RemoveSlot(*plant, slot);
      start = Clock::now();
      RunBaseline(*plant, slot, Commits::kOneTransaction);
      t.floor_s += SecondsSince(start);
      RemoveSlot(*plant, slot);
      start = Clock::now();
      ReadRawSlot(*plant, slot);
      t.raw_s += SecondsSince(start);
      state.ResumeTiming();

      const int64_t syncs_before = SyncsSoFar();
      start = Clock::now();
      plant->RunSlot(build, slot);
      t.run_s += SecondsSince(start);
      syncs += SyncsSoFar() - syncs_before;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  SetNowForTest(DateTime{-1});
  if (!FinishRun(state, t, static_cast<int64_t>(log_bytes), static_cast<int64_t>(plant->LogBytes()),
                 false)) {
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = sqlite_s / n * 1e3;
  state.counters["ratio"] = t.run_s / sqlite_s;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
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
  if (velmori::test::PgAvailable()) {
    for (int tags : {1000, 5000}) {
      benchmark::RegisterBenchmark("FivecountRunServer", velmori::bench::FivecountRunServer)
          ->Arg(tags)
          ->ArgName("tags")
          ->Iterations(velmori::bench::Iterations(tags))
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
