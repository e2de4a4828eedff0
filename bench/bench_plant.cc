#include "bench/bench_plant.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/db_paths.h"
#include "core/raw_data.h"
#include "core/raw_data_writer.h"
#include "core/tag_fields.h"
#include "hourly/hourly_run.h"
#include "platform/db/db.h"

namespace velmori::bench {
namespace {

void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

// The mix of a working plant: mostly averaged measurements, a tenth
// counters, a few tags stored an hour back and a few instant readings.
BenchTag TagNumber(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "TAG%05d", i);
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
  return rs->Field("N").AsInteger();
}

}  // namespace

BenchPlant::BenchPlant(int tag_count) : day_(MakeDateTime(2024, 1, 15)) {
  plant_.SetConfig("Nippou", "Hour", std::to_string(kCalendar.day_start_hour));
  plant_.SetConfig("Geppou", "Day", std::to_string(kCalendar.month_start_day));
  plant_.SetConfig("Nenpou", "Month", std::to_string(kCalendar.year_start_month));
  plant_.SetConfig("DB", "Hozon", std::to_string(kRetentionYears));
  AddTags(tag_count);
  WriteRawDay();
  // The runs open the databases themselves, as the program does.
  plant_.CloseDatabases();

  const DateTime first_hour = AddHours(day_, 1);
  RunHour(first_hour, 0);
  if (PausesPerRun(first_hour) != 3 * static_cast<int64_t>(tag_count)) {
    throw std::runtime_error("the first hour did not add a day, month and year row per tag");
  }
}

BenchPlant::~BenchPlant() { SetNowForTest(DateTime{-1}); }

void BenchPlant::AddTags(int tag_count) {
  sqlite3* db = plant_.master().handle();
  Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
  sqlite3_stmt* st = nullptr;
  Check(db,
        sqlite3_prepare_v2(db,
                           "INSERT INTO M_TAG (TAG, TAG名称, 有効桁, 最大値, 最小値, 大項目NO, "
                           "中項目NO, 小項目NO, 単位NO, TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG, "
                           "収集種別, 種別, P種別, パルスMAX, 換算係数, A, B, C, D, E, F, CALC, "
                           "CellName, ExFlg) VALUES (?, ?, ?, ?, ?, 1, 1, 1, 1, 1, 1, 1, 1, ?, ?, "
                           "?, ?, 1, 0, 0, 0, 0, 0, 0, '', '', 0)",
                           -1, &st, nullptr),
        "prepare M_TAG insert");
  for (int i = 0; i < tag_count; ++i) {
    const BenchTag t = TagNumber(i);
    const bool counter = t.kind == kPulseTag;
    sqlite3_bind_text(st, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, t.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, i % 7 == 0 ? "0.00" : "0.0", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 4, counter ? 1e6 : 100);
    sqlite3_bind_double(st, 5, 0);
    sqlite3_bind_int(st, 6, t.collection);
    sqlite3_bind_int(st, 7, counter ? 0 : 1);  // roll up the total of a counter, else the average
    sqlite3_bind_int(st, 8, t.kind);
    sqlite3_bind_double(st, 9, 99999999);
    Check(db, sqlite3_step(st), "insert M_TAG");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");

  auto rs = plant_.master().OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                          db::RecordsetType::kSnapshot);
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    tags_.push_back({TagNameOf(*rs), TagKindOf(*rs), CollectionKindOf(*rs)});
  }
}

void BenchPlant::WriteRawDay() const {
  std::vector<RawRecordContent> records;
  records.reserve(tags_.size());
  for (size_t k = 0; k < tags_.size(); ++k) {
    RawRecordContent r(tags_[k].name);
    for (int minute = 0; minute < 1440; ++minute) {
      r.values[minute] = tags_[k].kind == kPulseTag
                             ? 1000.0 + static_cast<double>(k) + minute * 0.75  // counts up
                             : 50.0 + static_cast<double>((k * 13 + minute) % 40) * 0.25;
    }
    records.push_back(std::move(r));
  }
  WriteRawDataFile(RawDataFilePath(plant_.folder(), day_), records);
}

DateTime BenchPlant::TakeFreshHour() {
  if (FreshHoursLeft() <= 0) throw std::runtime_error("no fresh hour left on this plant");
  return AddHours(day_, next_hour_++);
}

void BenchPlant::RunHour(DateTime slot_end, int pause_ms) const {
  SetNowForTest(AddMinutes(slot_end, 5));
  const int status = RunHourlyAggregation("", pause_ms);
  if (status != 0) {
    throw std::runtime_error("the hourly run ended with status " + std::to_string(status) +
                             "; its log says:\n" + plant_.TodaysLogText());
  }
}

int64_t BenchPlant::PausesPerRun(DateTime slot_end) const {
  const BusinessPeriods p = PeriodsOf(slot_end);
  auto master = db::Database::Open(master_path());
  auto data = db::Database::Open(data_path());
  return CountRows(*master, "SELECT COUNT(*) AS N FROM M_TAG", {}) +
         CountRows(*data, "SELECT COUNT(*) AS N FROM D_DDAT WHERE DATE = ?", {p.day_key}) +
         CountRows(*data, "SELECT COUNT(*) AS N FROM D_MDAT WHERE DATE = ?", {p.month_key});
}

int64_t BenchPlant::LogBytes() const {
  const CivilTime c = ToCivil(day_);
  char name[32];
  std::snprintf(name, sizeof name, "LXLOG/%04d%02d%02d.TXT", c.year, c.month, c.day);
  std::error_code ec;
  const auto size = std::filesystem::file_size(plant_.Path(name), ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

std::string BenchPlant::master_path() const { return MasterDbPath(); }
std::string BenchPlant::data_path() const { return DataDbPath(); }

BusinessPeriods BenchPlant::PeriodsOf(DateTime slot_end) {
  return ComputeBusinessPeriods(slot_end, kCalendar);
}

}  // namespace velmori::bench
