#include "bench/interval_plant.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "bench/bench_plant.h"
#include "bench/server_slot.h"
#include "core/config/install_names.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "interval/interval_chain.h"
#include "interval/interval_run.h"
#include "platform/db/db.h"
#include "platform/text/format.h"

namespace velmori::bench {
namespace {

struct TagMix {
  int16_t kind;
  int16_t collection;
};

// The mix of a working plant, of every 100 tags: 2 counters, 1 calculated
// tag over the two tags before it, 3 each of sums, maxima, minima and
// instantaneous readings, and 85 averages.
TagMix TagMixOf(int i) {
  const int r = i % 100;
  if (r < 2) return {kPulseTag, 0};
  if (r == 2) return {kCalcTag, kRawAverage};
  if (r < 6) return {kNormalTag, kRawSum};
  if (r < 9) return {kNormalTag, kRawMaximum};
  if (r < 12) return {kNormalTag, kRawMinimum};
  if (r < 15) return {kNormalTag, 0};
  return {kNormalTag, kRawAverage};
}

}  // namespace

IntervalPlant::IntervalPlant(const IntervalBuild& build, int tag_count, bool on_server)
    : build_(build) {
  if (on_server && !test::PgAvailable()) throw std::runtime_error(test::kNoPgCluster);
  plant_ = std::make_unique<test::PlantFixture>(
      VELMORI_BIN_DIR "/mkinstall",
      on_server ? test::DbEngine::kPostgres : test::DbEngine::kSqlite);
  plant_->SetConfig("DB", "Hozon", std::to_string(kRetentionYears));
  AddTags(plant_->master(), tag_count);
  WriteRawDay();
  // The runs open the databases themselves, as the program does.
  plant_->CloseDatabases();
  FillPreviousDay();
}

IntervalPlant::~IntervalPlant() { SetNowForTest(DateTime{-1}); }

// In one transaction and by plain INSERTs: tens of thousands of tags are
// made in seconds.
void IntervalPlant::AddTags(db::Database& master, int tag_count) {
  {
    db::Transaction t(master);
    const std::string insert = TagInsertHead() +
                               " VALUES (?, ?, '0.0', 1e9, -1e9, 1, 1, 1, 1, 1, 1, 1, 1, ?, 0, ?, "
                               "99999999, 1, ?, ?, 0, 0, 0, 0, ?, '', 0)";
    for (int i = 0; i < tag_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "T%05d", i);
      const TagMix mix = TagMixOf(i);
      // A calculated tag adds the two tags before it (TAG_ID from 1).
      const bool calc = mix.kind == kCalcTag;
      master.Execute(insert, {std::string(name), std::string(name), int64_t{mix.collection},
                              int64_t{mix.kind}, int64_t{calc ? i - 1 : 0}, int64_t{calc ? i : 0},
                              std::string(calc ? "A+B" : "")});
    }
    t.Commit();
  }
  auto rs = master.OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    tags_.push_back({TagIdOf(*rs), TagNameOf(*rs), TagKindOf(*rs), CollectionKindOf(*rs)});
  }
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (tags_[i].id != static_cast<int64_t>(i) + 1) {
      throw std::runtime_error("the tags' TAG_IDs do not count up from 1 in TAG order");
    }
  }
}

// Every minute filled: averages, sums, maxima and minima that differ, and
// counters that count up.
void IntervalPlant::WriteRawDay() const {
  std::vector<RawRecordContent> records;
  records.reserve(tags_.size());
  for (size_t k = 0; k < tags_.size(); ++k) {
    if (!IsCollectedTag(tags_[k].kind, tags_[k].collection)) continue;
    RawRecordContent r(tags_[k].name);
    for (int minute = 0; minute < 1440; ++minute) {
      r.values[minute] = tags_[k].kind == kPulseTag
                             ? 1000.0 + static_cast<double>(k) + minute * 0.75
                             : 50.0 + static_cast<double>((k * 13 + minute) % 40) * 0.25;
    }
    records.push_back(std::move(r));
  }
  WriteRawDataFile(RawDataFilePath(plant_->folder(), day_), records);
}

// The previous day's slots as the schedule left them, a row for every tag
// (the mix has collected and calculated tags only), one statement a slot.
void IntervalPlant::FillPreviousDay() const {
  const std::unique_ptr<BaselineDb> data = BaselineData();
  data->Begin();
  for (int slot = 1; slot <= SlotsPerDay(); ++slot) {
    const std::string date = ToIsoText(AddMinutes(AddDays(day_, -1), build_.minutes * slot));
    data->Exec("WITH RECURSIVE ids(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM ids WHERE n < " +
               std::to_string(tags_.size()) + ") INSERT INTO " + std::string(build_.table) + " (" +
               JoinedNames({col::kTagId, col::kDate, col::kData}, ", ") + ") SELECT n, '" + date +
               "', 50.5 FROM ids");
  }
  data->Commit();
}

DateTime IntervalPlant::TakeUnchainedSlot() {
  for (;;) {
    const DateTime end = TakeSlot();
    if (!ChainCommandLine(build_, SlotOf(build_, end), false)) return end;
  }
}

DateTime IntervalPlant::TakeSlot() {
  if (next_slot_ >= SlotsPerDay()) throw std::runtime_error("no slot of the day is left");
  return AddMinutes(day_, build_.minutes * next_slot_++);
}

void IntervalPlant::RunSlot(DateTime end) const {
  SetNowForTest(AddSeconds(end, 20));
  if (on_server()) {
    RunSlotOnServer(end);
    return;
  }
  // The chain's next program is not started: its run is not this one's.
  const int status = RunIntervalAggregation(build_, FormatDateTime(end, "yyyy/mm/dd hh:nn:ss"),
                                            [](const std::string&) { return true; });
  if (status != 0) {
    throw std::runtime_error(std::string(build_.program) + " ended with status " +
                             std::to_string(status) + "; its log says:\n" +
                             plant_->TodaysLogText());
  }
}

ProcessRun IntervalPlant::RunSlotProcess(DateTime end) const {
  const std::string folder = plant_->folder().string();
  return RunProcess({folder + "/" + std::string(build_.program)}, folder,
                    {"VELMORI_NOW=" + FormatDateTime(AddSeconds(end, 20), "yyyy/mm/dd hh:nn:ss")});
}

ProcessRun IntervalPlant::RunFloorProcess(DateTime end) const {
  const std::string folder = plant_->folder().string();
  std::vector<std::string> argv = {
      VELMORI_BENCH_BIN_DIR "/interval_floor", folder, std::to_string(build_.minutes),
      FormatDateTime(end, "yyyy/mm/dd hh:nn:ss"), std::to_string(kRetentionYears)};
  if (on_server()) argv.push_back(server_uri());
  return RunProcess(argv, folder);
}

// The run's passes in the order the program runs them, on two sessions of
// the server, without the run's frame (running flag, single-instance lock).
void IntervalPlant::RunSlotOnServer(DateTime end) const {
  RunIntervalSlotOnServer(server_uri(), build_, end, kRetentionYears);
}

std::unique_ptr<BaselineDb> IntervalPlant::BaselineMaster() const {
  return on_server() ? OpenServerBaseline(server_uri(), "master")
                     : OpenSqliteBaseline(plant_->MasterFile().string(), "NORMAL");
}

std::unique_ptr<BaselineDb> IntervalPlant::BaselineData() const {
  return on_server() ? OpenServerBaseline(server_uri(), "data")
                     : OpenSqliteBaseline(plant_->DataFile().string(), "NORMAL");
}

int64_t IntervalPlant::LogBytes() const {
  std::error_code ec;
  int64_t bytes = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(plant_->Path(install::kLogFolder), ec)) {
    bytes += static_cast<int64_t>(entry.file_size());
  }
  return bytes;
}

}  // namespace velmori::bench
