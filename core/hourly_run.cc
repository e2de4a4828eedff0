/*
 * Runs one hourly aggregation in two phases. The main phase skips the run when another instance
 * holds the name or when [SERVER] FLG is "1", reads the settings, opens the master and data
 * databases with a tag cursor in TAG order, writes the hour into D_DDAT, rolls the day into the
 * month and the month into the year, and purges old rows. The backup phase, only when [BackUpDB]
 * Flg is 1, copies the hour to the backup database and repeats the roll-ups and purges there. A
 * failure in either phase is logged under that phase's text, clears the running flag and returns
 * 1; every other path returns 0.
 */
#include "core/hourly_run.h"

#include <memory>

#include "core/aggregation_run.h"
#include "core/backup_copy.h"
#include "core/business_period.h"
#include "core/config.h"
#include "core/db_paths.h"
#include "core/error_log.h"
#include "core/hour_pass.h"
#include "core/rollup.h"
#include "core/running_flag.h"
#include "platform/error.h"
#include "platform/single_instance.h"
#include "platform/window_registry.h"

namespace velmori {
namespace {

using db::Database;
using db::RecordsetType;

// Logged as the first of the two failure lines, before the failure's own detail; the phase text
// tells which database was being written when the run ended.
constexpr const char* kMainPhaseText = "ﾒｲﾝDBの集計保存エラー発生";
constexpr const char* kBackupPhaseText = "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生";

// Read anew on every run, so a change to VELMORI.ini takes effect at the next hour.
HourlySettings ReadHourlySettings() {
  HourlySettings s;
  s.data_retention_years = ReadConfigInt16("DB", "Hozon");
  s.backup_flag = ReadConfigInt16("BackUpDB", "Flg");
  s.backup_path = BackupDbPath();
  s.backup_retention_years = ReadConfigInt16("BackUpDB", "Hozon");
  s.nippou_hour = ReadConfigInt16("Nippou", "Hour");
  s.geppou_day = ReadConfigInt16("Geppou", "Day");
  s.nenpou_month = ReadConfigInt16("Nenpou", "Month");
  s.zenkai_flag = ReadConfigValue("ZENKAI", "FLG") == "1";
  return s;
}

// The end of the hour to aggregate: the argument as a date and time (only
// its date and hour count), or the current hour.
DateTime SlotEndFrom(const std::string& argument) {
  // With no argument the current time is cut to the whole hour: 11:05:00 gives 11:00:00, so the
  // slot ends at the top of the current hour.
  if (argument.empty()) {
    const CivilTime now = ToCivil(Now());
    return MakeDateTime(now.year, now.month, now.day, now.hour);
  }
  DateTime t;
  // An argument that does not parse ends the main phase with a type-mismatch failure, so the run
  // returns 1.
  if (!ParseDateTime(argument, &t)) {
    throw Failure(err::kTypeMismatch, ProgramName(), "型が一致しません。 (" + argument + ")");
  }
  return t;
}

// Called again in the backup phase so both phases use the same business day, month and year for
// the same slot end.
void ComputePeriods(AggregationRun& run, const HourlySettings& s) {
  run.periods = ComputeBusinessPeriods(run.slot_end, s.nippou_hour, s.geppou_day, s.nenpou_month);
  run.slot_count = 24;
}

// A failure of any kind, as the handler reports it.
Failure AsFailure(const std::exception& e) {
  // Any other exception is reported as an application-defined failure that carries its what()
  // text.
  if (auto* f = dynamic_cast<const Failure*>(&e)) return *f;
  return Failure(err::kApplicationDefined, ProgramName(), e.what());
}

int EndAfterFailure(const char* phase_text, const std::exception& e) {
  ReportRunFailure(phase_text, AsFailure(e));
  SetRunningFlag(false);
  return 1;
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
    // Returns before the running flag is set, so the flag of the instance that is already running
    // is left alone.
    if (AnotherInstanceRunning("集計")) return 0;
    // The re-aggregation launcher finds a running aggregation by this.
    window = WindowHold::Hold("ThunderRT6FormDC", "集計");
    // The flag is raised before the server check, and that check clears it again before returning
    // 0.
    SetRunningFlag(true);
    if (ReadConfigValue("SERVER", "FLG") == "1") {
      SetRunningFlag(false);
      return 0;
    }
    settings = ReadHourlySettings();
    run.slot_end = SlotEndFrom(argument);
    // An explicit hour, or [ZENKAI] FLG "1", puts the raw counter reading into its
    // previous-counter mode.
    run.raw_prev_counter_mode = !argument.empty() || settings.zenkai_flag;

    const std::string master_path = MasterDbPath();
    master = Database::Open(master_path);
    // The data database's path is derived from the master's path, so the two always come from the
    // same installation.
    data = Database::Open(FormDataDbPath(master_path));
    // The tag passes visit tags in this cursor's order, so the TAG column decides which tag is
    // written first.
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
    return EndAfterFailure(kMainPhaseText, e);
  }

  // Backup phase: the data database is complete by now; a failure here only
  // leaves the backup behind.
  try {
    // Any value other than 1 skips the backup phase; the databases are still closed below.
    if (settings.backup_flag == 1) {
      if (settings.backup_path.empty()) {
        throw Failure(err::kDbCannotOpen, "DAO.Workspace", "[BackUpDB] Name is empty");
      }
      // A backup that cannot be opened ends only this phase: D_DDAT, D_MDAT and D_YDAT of the data
      // database are already written.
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
    return EndAfterFailure(kBackupPhaseText, e);
  }
  SetRunningFlag(false);
  return 0;
}

}  // namespace velmori
