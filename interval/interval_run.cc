#include "interval/interval_run.h"

#include <optional>

#include "core/log/error_log.h"
#include "core/run/run_frame.h"
#include "core/run/run_stop.h"
#include "interval/interval_backup.h"
#include "interval/interval_chain.h"
#include "interval/interval_pass.h"
#include "interval/interval_run_state.h"
#include "platform/base/error.h"
#include "platform/db/db_catalog.h"
#include "platform/process/single_instance.h"

namespace velmori {
namespace {

void StartNext(const ProgramStarter& start, const std::string& command_line) {
  if (!start(command_line)) {
    throw Failure(err::kFileNotFound, ProgramName(),
                  "ファイルが見つかりません。 (" + command_line + ")");
  }
}

// The slot a run is for: the one of the date-time the argument `named`, or
// the one ending at the clock's current minute. None for an argument that
// is no date-time; its year and whether it has come are not checked here.
std::optional<IntervalSlot> StartedSlot(const IntervalBuild& build, const std::string& argument,
                                        const std::optional<DateTime>& named) {
  if (argument.empty()) return SlotOf(build, CurrentMinute());
  if (!named) return std::nullopt;
  return SlotOf(build, *named);
}

}  // namespace

int RunIntervalAggregation(const IntervalBuild& build, const std::string& argument,
                           const ProgramStarter& start) {
  // Fixed before anything else, so that every line this run logs names the
  // slot it was started for.
  const std::optional<DateTime> named = ReadArgument(argument);
  const std::optional<IntervalSlot> started = StartedSlot(build, argument, named);
  const SlotNaming naming(SlotName(
      build.program, started ? std::optional<DateTime>(started->end) : std::nullopt, argument));
  IntervalRun run;
  run.build = &build;
  StorageSettings settings;
  int status = 0;
  {
    RunDatabases databases;

    // Main phase.
    try {
      if (AnotherInstanceRunning(build.program)) return EndAsSecondCopy();
      if (!RaiseRunningFlagUnlessClient()) return 0;
      settings = ReadStorageSettings();
      if (argument.empty()) {
        run.slot = *started;
      } else {
        run.slot = SlotOf(build, ArgumentDateTime(argument, named));
        RefuseFutureSlot(run.slot.end, build.minutes, argument);
      }
      databases.Open(run, settings.databases);
      // The slot's groups of rows reach the file in one checkpoint, not in
      // one each time the log fills.
      db::DeferCheckpoints(*run.data);
      AggregateInterval(run);
      PurgeOldIntervalRows(run, settings.data_retention_years, Target::kData);
      db::Checkpoint(*run.data);
    } catch (const std::exception& e) {
      return EndRunAfterFailure(build.main_phase_text, e);
    }

    // Backup phase: the data database is complete by now; a failure here
    // only leaves the backup behind.
    try {
      UpdateBackup(settings, run, [&] {
        CopyIntervalToBackup(run);
        PurgeOldIntervalRows(run, settings.backup_retention_years, Target::kBackup);
      });
    } catch (const std::exception& e) {
      status = EndRunAfterFailure(build.backup_phase_text, e);
      // A stopped run starts nothing more; its stop is reported once.
      if (IsStop(e)) return status;
    }
    if (status == 0) status = EndRun(databases, build.backup_phase_text);
  }  // what a failure left open is released before the next program starts

  // The chain goes on whenever the slot is in the data database: a backup
  // that failed must not cost the half hour or the hour their aggregation.
  // A stop asked by now keeps the next program from starting.
  try {
    const std::optional<std::string> next = ChainCommandLine(build, run.slot, !argument.empty());
    if (next) {
      StopIfAsked();
      StartNext(start, *next);
    }
  } catch (const std::exception& e) {
    status = EndRunAfterFailure(build.backup_phase_text, e);
  }
  return status;
}

std::vector<ConfigReading> IntervalConfigReads() {
  return {{kClientCheckKeys, [] { RaiseRunningFlagUnlessClient(); }},
          {kStorageSettingsKeys, [] { ReadStorageSettings(); }}};
}

}  // namespace velmori
