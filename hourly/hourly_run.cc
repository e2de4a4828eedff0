#include "hourly/hourly_run.h"

#include <memory>

#include "core/aggregation_run.h"
#include "hourly/backup_copy.h"
#include "core/business_period.h"
#include "core/config.h"
#include "core/db_paths.h"
#include "core/error_log.h"
#include "core/hour_pass/hour_pass.h"
#include "core/rollup.h"
#include "core/run_frame.h"
#include "core/running_flag.h"
#include "platform/error.h"
#include "platform/single_instance.h"
#include "platform/window_registry.h"

namespace velmori {
namespace {

using db::Database;
using db::RecordsetType;

constexpr const char* kMainPhaseText = "ﾒｲﾝDBの集計保存エラー発生";
constexpr const char* kBackupPhaseText = "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生";

HourlySettings ReadHourlySettings() {
  HourlySettings s;
  const StorageSettings storage = ReadStorageSettings();
  s.data_retention_years = storage.data_retention_years;
  s.backup_flag = storage.backup_flag;
  s.backup_path = storage.backup_path;
  s.backup_retention_years = storage.backup_retention_years;
  s.calendar = ReadBusinessCalendar();
  s.raw_prev_counter_mode = ReadConfigValue("ZENKAI", "FLG") == "1";
  return s;
}

// The end of the hour to aggregate: the argument as a date and time (only
// its date and hour count), or the current hour.
DateTime SlotEndFrom(const std::string& argument) {
  if (argument.empty()) {
    const CivilTime now = ToCivil(Now());
    return MakeDateTime(now.year, now.month, now.day, now.hour);
  }
  return ArgumentDateTime(argument);
}

void ComputePeriods(AggregationRun& run, const HourlySettings& s) {
  run.periods = ComputeBusinessPeriods(run.slot_end, s.calendar);
  run.slot_count = 24;
}

}  // namespace

int RunHourlyAggregation(const std::string& argument, int pause_ms) {
  AggregationRun run;
  run.pause_ms = pause_ms;
  HourlySettings settings;
  std::unique_ptr<Database> master, data;
  std::unique_ptr<db::Recordset> tag_cursor;
  std::unique_ptr<WindowHold> window;

  // Main phase.
  try {
    if (AnotherInstanceRunning("集計")) return 0;
    // The re-aggregation launcher finds a running aggregation by this.
    window = WindowHold::Hold("ThunderRT6FormDC", "集計");
    if (!RaiseRunningFlagUnlessClient()) return 0;
    settings = ReadHourlySettings();
    run.slot_end = SlotEndFrom(argument);
    run.raw_prev_counter_mode = !argument.empty() || settings.raw_prev_counter_mode;

    const std::string master_path = MasterDbPath();
    master = Database::Open(master_path);
    // The counter memory is written before the hour's cell it belongs to.
    // Syncing each of its writes keeps that order through a power cut: a
    // memory that came back older than its cell would count the hour twice.
    master->Execute("PRAGMA synchronous = FULL");
    data = Database::Open(FormDataDbPath(master_path));
    tag_cursor = master->OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG", RecordsetType::kSnapshot);
    run.master = master.get();
    run.data = data.get();
    run.tag_cursor = tag_cursor.get();

    ComputePeriods(run, settings);
    AggregateHour(run);
    AggregateDayIntoMonth(run, Target::kData);
    AggregateMonthIntoYear(run, Target::kData);
    for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
      PurgeOldRows(run, table, settings.data_retention_years, Target::kData);
    }
  } catch (const std::exception& e) {
    return EndRunAfterFailure(kMainPhaseText, e);
  }

  // Backup phase: the data database is complete by now; a failure here only
  // leaves the backup behind.
  try {
    if (settings.backup_flag == 1) {
      if (settings.backup_path.empty()) {
        throw Failure(err::kDbCannotOpen, "DAO.Workspace", "[BackUpDB] Name is empty");
      }
      auto backup = Database::Open(settings.backup_path);
      run.backup = backup.get();
      ComputePeriods(run, settings);
      CopyHourToBackup(run);
      AggregateDayIntoMonth(run, Target::kBackup);
      AggregateMonthIntoYear(run, Target::kBackup);
      for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
        PurgeOldRows(run, table, settings.backup_retention_years, Target::kBackup);
      }
      backup->Close();
      run.backup = nullptr;
    }
    tag_cursor->Close();
    master->Close();
    data->Close();
  } catch (const std::exception& e) {
    return EndRunAfterFailure(kBackupPhaseText, e);
  }
  SetRunningFlag(false);
  return 0;
}

}  // namespace velmori
