/*
 * Builds and drives the benchmark plant: a test installation whose master gets a generated mix of
 * tags, a raw minute file for one day, and a first hourly run that creates each tag's day and
 * month rows. Its databases live either in the fixture's SQLite files or in "master" and "data"
 * schemas on a server database made for it. OpenMaster, OpenData and target() choose between the
 * two by whether server_ is set. An hour runs through the program's hourly entry point on files,
 * or through the aggregation passes called directly on a server, with the test clock five minutes
 * past the slot end. FinishRun and ReportServerDurability turn a benchmark's totals into its
 * counters.
 */
#include "bench/bench_plant.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "bench/baseline_engine.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/hour_pass/hour_pass.h"
#include "core/log/error_log.h"
#include "core/passes/rollup.h"
#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/tags/tag_fields.h"
#include "hourly/hourly_run.h"

namespace velmori::bench {
namespace {

// The mix of a working plant: mostly averaged measurements, a tenth
// counters, a few tags stored an hour back and a few instant readings.
BenchTag TagNumber(int i) {
  char name[16];
  // The name always fits: even the widest int gives 14 characters plus the terminator. For
  // example, 42 becomes "TAG00042".
  std::snprintf(name, sizeof name, "TAG%05d", i);
  // Every 20 tags hold one hour-before tag, one normal tag with collection 0, two pulse counters
  // and sixteen normal tags. For example, tag 23 has 23 % 20 = 3 and is a counter.
  switch (i % 20) {
    case 0: return {name, kHourBeforeTag, 1};
    case 1: return {name, kNormalTag, 0};
    case 2:
    case 3: return {name, kPulseTag, 0};
    default: return {name, kNormalTag, 1};
  }
}

int64_t CountRows(db::Database& db, const std::string& sql, const std::vector<db::Value>& args) {
  auto rs = db.OpenRecordset(sql, db::RecordsetType::kSnapshot, args);
  rs->MoveFirst();
  // The query has to name its count column N, and it yields exactly one row.
  return rs->Field("N").AsInteger();
}

}  // namespace

std::string TagInsertHead() {
  // The 27 columns here line up by position with the VALUES list in AddTags, so adding or moving a
  // column means changing both.
  return std::string("INSERT INTO ") + tbl::kTagMaster + " (" +
         JoinedNames({col::kTag,
                      col::kTagName,
                      col::kPattern,
                      col::kUpperLimit,
                      col::kLowerLimit,
                      col::kMajorHeadingNo,
                      col::kMiddleHeadingNo,
                      col::kMinorHeadingNo,
                      col::kUnitNo,
                      col::kTotalFlag,
                      col::kAverageFlag,
                      col::kMaximumFlag,
                      col::kMinimumFlag,
                      col::kCollectionKind,
                      col::kRollupKind,
                      col::kTagKind,
                      col::kPulseMax,
                      col::kConversionFactor,
                      col::kOperandA,
                      col::kOperandB,
                      col::kOperandC,
                      col::kOperandD,
                      col::kOperandE,
                      col::kOperandF,
                      col::kFormula,
                      col::kExcelCell,
                      col::kExcelFlag},
                     ", ") +
         ")";
}

void MakeServerSchemas(const test::PgDatabase& server) {
  // Both schemas have to exist before the layer opens them by name. Only master gets the default
  // rows.
  server.Psql("CREATE SCHEMA master; CREATE SCHEMA data;");
  auto master = db::Database::OpenServer(server.uri(), "master");
  CreateMasterSchema(*master);
  InstallMasterDefaults(*master);
  auto data = db::Database::OpenServer(server.uri(), "data");
  CreateDataSchema(*data);
  CreateIntervalTables(*data);
}

bool FinishRun(benchmark::State& state, const RunTotals& totals, int64_t log_bytes_before,
               int64_t log_bytes_after, const std::string& server_uri) {
  // An error already recorded, for example by a failed run, leaves the counters unset.
  if (state.error_occurred()) return false;
  if (log_bytes_after != log_bytes_before) {
    state.SkipWithError("a timed run wrote to the error log: its time is not a clean run's");
    return false;
  }
  // The ms counters are averages per iteration, while floor_ratio is a ratio of totals. For
  // example, 10 iterations with floor_s 0.4, raw_s 0.1 and run_s 2.0 give floor_ms 50, raw_ms 10
  // and floor_ratio 4.
  const double n = static_cast<double>(state.iterations());
  const double floor_s = totals.floor_s + totals.raw_s;
  state.counters["floor_ms"] = floor_s / n * 1e3;
  state.counters["floor_ratio"] = totals.run_s / floor_s;
  state.counters["raw_ms"] = totals.raw_s / n * 1e3;
  if (!server_uri.empty()) {
    state.counters["round_trips"] = static_cast<double>(totals.round_trips) / n;
    state.counters["floor_round_trips"] = static_cast<double>(totals.floor_round_trips) / n;
    ReportServerDurability(state, server_uri);
  }
  return true;
}

void ReportServerDurability(benchmark::State& state, const std::string& server_uri) {
  // Each ServerSetting call opens its own new connection.
  const std::string fsync = ServerSetting(server_uri, "fsync");
  const std::string sync_commit = ServerSetting(server_uri, "synchronous_commit");
  state.SetLabel("fsync=" + fsync + " synchronous_commit=" + sync_commit);
  // Any value other than "off" counts as on; for example, synchronous_commit "local" gives 1.
  state.counters["server_fsync"] = fsync == "off" ? 0 : 1;
  state.counters["server_sync_commit"] = sync_commit == "off" ? 0 : 1;
}

BenchPlant::BenchPlant(int tag_count, bool on_server) : day_(MakeDateTime(2024, 1, 15)) {
  // These keys have to match kCalendar and kRetentionYears, because PeriodsOf computes periods
  // from kCalendar while the runs read the configuration.
  plant_.SetConfig("Nippou", "Hour", std::to_string(kCalendar.day_start_hour));
  plant_.SetConfig("Geppou", "Day", std::to_string(kCalendar.month_start_day));
  plant_.SetConfig("Nenpou", "Month", std::to_string(kCalendar.year_start_month));
  plant_.SetConfig("DB", "Hozon", std::to_string(kRetentionYears));
  if (on_server) {
    if (!test::PgAvailable()) throw std::runtime_error(test::kNoPgCluster);
    server_ = std::make_unique<test::PgDatabase>();
    MakeServerSchemas(*server_);
    // The temporary master connection is closed at the end of this statement, before the first run
    // opens its own.
    AddTags(*OpenMaster(), tag_count);
  } else {
    AddTags(plant_.master(), tag_count);
  }
  // The raw file is written after AddTags because it is built from tags_.
  WriteRawDay(day_);
  // The runs open the databases themselves, as the program does.
  plant_.CloseDatabases();

  const DateTime first_hour = AddHours(day_, 1);
  RunHour(first_hour, kNoPause);
  // The run ends at 01:00, the configured start of the business day. For 200 tags the check
  // expects 200 master rows, 200 day rows and 200 month rows, 600 in all.
  if (PausesPerRun(first_hour) != 3 * static_cast<int64_t>(tag_count)) {
    throw std::runtime_error("the first hour did not add a day, month and year row per tag");
  }
}

BenchPlant::~BenchPlant() { SetNowForTest(DateTime{-1}); }

void BenchPlant::AddTags(db::Database& master, int tag_count) {
  {
    // All the inserts share one transaction, and it is committed explicitly.
    db::Transaction t(master);
    const std::string insert = TagInsertHead() +
                               " VALUES (?, ?, ?, ?, ?, 1, 1, 1, 1, 1, 1, 1, 1, ?, ?, ?, ?, 1, 0, "
                               "0, 0, 0, 0, 0, '', '', 0)";
    for (int i = 0; i < tag_count; ++i) {
      const BenchTag tag = TagNumber(i);
      const bool counter = tag.kind == kPulseTag;
      // Every seventh tag (0, 7, 14 and so on) gets pattern "0.00", and the rest get "0.0".
      // Counters get an upper limit of 1e6, the others 100.
      master.Execute(insert, {tag.name, tag.name, i % 7 == 0 ? "0.00" : "0.0",
                              counter ? 1e6 : 100.0, 0.0, int64_t{tag.collection},
                              // roll up the total of a counter, else the average
                              int64_t{counter ? 0 : 1}, int64_t{tag.kind}, 99999999.0});
    }
    t.Commit();
  }

  // tags_ is filled from what the master gives back, not from TagNumber, so it holds the stored
  // kind and collection.
  auto rs = master.OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    tags_.push_back({TagNameOf(*rs), TagKindOf(*rs), CollectionKindOf(*rs)});
  }
}

void BenchPlant::WriteRawDay(DateTime day) const {
  std::vector<RawRecordContent> records;
  records.reserve(tags_.size());
  for (size_t k = 0; k < tags_.size(); ++k) {
    RawRecordContent r(tags_[k].name);
    // All 1440 minutes are filled. A counter rises 0.75 per minute from 1000 + k, so tag 3 at
    // minute 60 reads 1048. Other tags step through 40 values 0.25 apart from 50, so tag 1 at
    // minute 0 reads 53.25.
    for (int minute = 0; minute < 1440; ++minute) {
      r.values[minute] = tags_[k].kind == kPulseTag
                             ? 1000.0 + static_cast<double>(k) + minute * 0.75  // counts up
                             : 50.0 + static_cast<double>((k * 13 + minute) % 40) * 0.25;
    }
    records.push_back(std::move(r));
  }
  WriteRawDataFile(RawDataFilePath(plant_.folder(), day), records);
}

DateTime BenchPlant::TakeFreshHour() {
  // next_hour_ runs from 2 to 23, which gives 22 fresh hours after construction. The 22nd call
  // returns 23:00, and the next call throws.
  if (FreshHoursLeft() <= 0) throw std::runtime_error("no fresh hour left on this plant");
  return AddHours(day_, next_hour_++);
}

void BenchPlant::RunHour(DateTime slot_end, std::chrono::milliseconds pause) const {
  // The clock is set before either path, so both runs see the hour as just ended.
  SetNowForTest(AddMinutes(slot_end, 5));
  if (server_) {
    RunHourOnServer(slot_end, pause);
    return;
  }
  const int status = RunHourlyAggregation("", pause);
  // A nonzero status carries the day's log text in the exception.
  if (status != 0) {
    throw std::runtime_error("the hourly run ended with status " + std::to_string(status) +
                             "; its log says:\n" + plant_.TodaysLogText());
  }
}

void BenchPlant::RunHourOnServer(DateTime slot_end, std::chrono::milliseconds pause) const {
  // The passes run in the program's order: hour, then month and year roll-ups, then purges. The
  // cursor is closed before the databases it reads from.
  const std::unique_ptr<db::Database> master = OpenMaster();
  const std::unique_ptr<db::Database> data = OpenData();
  const std::unique_ptr<db::Recordset> tag_cursor =
      master->OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  AggregationRun run;
  run.pause = pause;
  run.slot_end = slot_end;
  run.master = master.get();
  run.data = data.get();
  run.tag_cursor = tag_cursor.get();
  run.periods = PeriodsOf(slot_end);
  run.slot_count = 24;
  AggregateHour(run);
  AggregateDayIntoMonth(run, Target::kData);
  AggregateMonthIntoYear(run, Target::kData);
  for (const char* table : {tbl::kDays, tbl::kMonths, tbl::kYears}) {
    PurgeOldRows(run, table, kRetentionYears, Target::kData);
  }
  tag_cursor->Close();
  master->Close();
  data->Close();
}

int64_t BenchPlant::PausesPerRun(DateTime slot_end) const {
  const BusinessPeriods p = PeriodsOf(slot_end);
  auto master = OpenMaster();
  auto data = OpenData();
  const std::string count = "SELECT COUNT(*) AS N FROM ";
  const std::string of_date = std::string(" WHERE ") + col::kDate + " = ?";
  // The master count has no date filter, so every tag counts once. The day and month counts take
  // only the business period's key.
  return CountRows(*master, count + tbl::kTagMaster, {}) +
         CountRows(*data, count + tbl::kDays + of_date, {p.day_key}) +
         CountRows(*data, count + tbl::kMonths + of_date, {p.month_key});
}

int64_t BenchPlant::LogBytes() const {
  std::error_code ec;
  const auto size = std::filesystem::file_size(ErrorLogPath(plant_.folder(), day_), ec);
  // A missing log reads as 0 bytes, so a run that creates the log shows as growth.
  return ec ? 0 : static_cast<int64_t>(size);
}

BaselineTarget BenchPlant::target() const {
  return {MasterDbPlace().name(), DataDbPlace().name(), server_ ? server_->uri() : ""};
}

std::unique_ptr<db::Database> BenchPlant::OpenMaster() const {
  return server_ ? db::Database::OpenServer(server_->uri(), "master")
                 : db::Database::Open(MasterDbPlace().name());
}

std::unique_ptr<db::Database> BenchPlant::OpenData() const {
  return server_ ? db::Database::OpenServer(server_->uri(), "data")
                 : db::Database::Open(DataDbPlace().name());
}

BusinessPeriods BenchPlant::PeriodsOf(DateTime slot_end) {
  return ComputeBusinessPeriods(slot_end, kCalendar);
}

}  // namespace velmori::bench
