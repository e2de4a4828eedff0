#include "hourly/hourly_run.h"

#include <memory>
#include <optional>

#include "core/config/config.h"
#include "core/databases/schema_names.h"
#include "core/hour_pass/hour_pass.h"
#include "core/log/error_log.h"
#include "core/passes/rollup.h"
#include "core/periods/business_period.h"
#include "core/run/aggregation_run.h"
#include "core/run/run_frame.h"
#include "hourly/backup_copy.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/single_instance.h"

namespace velmori {
namespace {

constexpr const char* kMainPhaseText = "ﾒｲﾝDBの集計保存エラー発生";
constexpr const char* kBackupPhaseText = "ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生";

HourlySettings ReadHourlySettings() {
  HourlySettings s;
  s.storage = ReadStorageSettings();
  s.calendar = ReadBusinessCalendar();
  s.raw_prev_counter_mode = ReadConfigValue(keys::kPreviousReadingFromRawData) == "1";
  return s;
}
constexpr auto kHourlySettingsKeys = JoinKeys(kStorageSettingsKeys, kBusinessCalendarKeys,
                                              KeyList<1>{&keys::kPreviousReadingFromRawData});

// The hour a run is for, as its command line names it, read once.
struct StartedHour {
  // The argument's date-time; none without an argument or for one that is
  // no date-time. Its year is not checked here.
  std::optional<DateTime> named;
  // The end of the hour: the named date and hour, or the hour that began
  // last on the clock. None for an argument that is no date-time.
  std::optional<DateTime> end;
};

StartedHour StartedHourOf(const std::string& argument) {
  StartedHour hour;
  DateTime t = Now();
  if (!argument.empty()) {
    hour.named = ReadArgument(argument);
    if (!hour.named) return hour;
    t = *hour.named;
  }
  const CivilTime c = ToCivil(t);
  hour.end = MakeDateTime(c.year, c.month, c.day, c.hour);
  return hour;
}

// The end of the hour to aggregate: the argument as a date and time (only
// its date and hour count), or the current hour as the run found it at its
// start. The hour an argument names may end at most with the hour in
// progress.
DateTime SlotEndFrom(const std::string& argument, const StartedHour& hour) {
  if (argument.empty()) return *hour.end;
  const DateTime t = ArgumentDateTime(argument, hour.named);
  RefuseFutureSlot(*hour.end, 60, argument);
  return t;
}

void ComputePeriods(AggregationRun& run, const HourlySettings& s) {
  run.periods = ComputeBusinessPeriods(run.slot_end, s.calendar);
  run.slot_count = 24;
}

// The business day into its month and the month into its year, then the
// purge of the three period tables, in the target database.
void RollUpAndPurge(AggregationRun& run, int16_t retention_years, Target target) {
  AggregateDayIntoMonth(run, target);
  AggregateMonthIntoYear(run, target);
  for (const char* table : {tbl::kDays, tbl::kMonths, tbl::kYears}) {
    PurgeOldRows(run, table, retention_years, target);
  }
}

}  // namespace

int RunHourlyAggregation(const std::string& argument, std::chrono::milliseconds pause) {
  // Fixed before anything else, so that every line this run logs names the
  // hour it was started for.
  const StartedHour hour = StartedHourOf(argument);
  const SlotNaming naming(SlotName("集計", hour.end, argument));
  AggregationRun run;
  run.pause = pause;
  HourlySettings settings;
  RunDatabases databases;
  std::unique_ptr<WindowHold> window;

  // Main phase.
  try {
    if (AnotherInstanceRunning("集計")) return EndAsSecondCopy();
    // The re-aggregation launcher finds a running aggregation by this.
    window = WindowHold::Hold("ThunderRT6FormDC", "集計");
    if (!RaiseRunningFlagUnlessClient()) return 0;
    settings = ReadHourlySettings();
    run.slot_end = SlotEndFrom(argument, hour);
    run.raw_prev_counter_mode = !argument.empty() || settings.raw_prev_counter_mode;

    // A group's counter memory is committed before the group's cells.
    // Syncing each of its commits keeps that order through a power cut: a
    // memory that came back older than its cells would count the hour twice.
    databases.Open(run, settings.storage.databases, MasterWrites::kSynced);

    ComputePeriods(run, settings);
    AggregateHour(run);
    RollUpAndPurge(run, settings.storage.data_retention_years, Target::kData);
  } catch (const std::exception& e) {
    return EndRunAfterFailure(kMainPhaseText, e);
  }

  // Backup phase: the data database is complete by now; a failure here only
  // leaves the backup behind.
  try {
    UpdateBackup(settings.storage, run, [&] {
      ComputePeriods(run, settings);
      CopyHourToBackup(run);
      RollUpAndPurge(run, settings.storage.backup_retention_years, Target::kBackup);
    });
  } catch (const std::exception& e) {
    return EndRunAfterFailure(kBackupPhaseText, e);
  }
  // Closing the databases still belongs to the backup phase.
  return EndRun(databases, kBackupPhaseText);
}

std::vector<ConfigReading> HourlyConfigReads() {
  std::vector<ConfigReading> reads = {
      {kClientCheckKeys, [] { RaiseRunningFlagUnlessClient(); }},
      {kHourlySettingsKeys, [] { ReadHourlySettings(); }},
  };
  for (const ConfigReading& read : HourPassConfigReads()) reads.push_back(read);
  return reads;
}

}  // namespace velmori
