#include "interval/interval_run.h"

#include <memory>
#include <optional>

#include "core/db_paths.h"
#include "core/error_log.h"
#include "core/run_frame.h"
#include "core/running_flag.h"
#include "interval/interval_backup.h"
#include "interval/interval_chain.h"
#include "interval/interval_pass.h"
#include "interval/interval_run_state.h"
#include "platform/error.h"
#include "platform/single_instance.h"

namespace velmori {
namespace {

using db::Database;

void StartNext(const ProgramStarter& start, const std::string& command_line) {
  if (!start(command_line)) {
    throw Failure(err::kFileNotFound, ProgramName(),
                  "ファイルが見つかりません。 (" + command_line + ")");
  }
}

}  // namespace

int RunIntervalAggregation(const IntervalBuild& build, const std::string& argument,
                           const ProgramStarter& start) {
  IntervalRun run;
  run.build = &build;
  StorageSettings settings;
  std::unique_ptr<Database> master, data;
  std::unique_ptr<db::Recordset> tag_cursor;

  // Main phase.
  try {
    if (AnotherInstanceRunning(build.program)) return 0;
    if (!RaiseRunningFlagUnlessClient()) return 0;
    settings = ReadStorageSettings();
    run.slot = SlotOf(build, argument.empty() ? CurrentMinute() : ArgumentDateTime(argument));

    const std::string master_path = MasterDbPath();
    master = Database::Open(master_path);
    data = Database::Open(FormDataDbPath(master_path));
    tag_cursor = master->OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                       db::RecordsetType::kSnapshot);
    run.master = master.get();
    run.data = data.get();
    run.tag_cursor = tag_cursor.get();

    AggregateInterval(run);
    PurgeOldIntervalRows(run, settings.data_retention_years, Target::kData);
  } catch (const std::exception& e) {
    return EndRunAfterFailure(build.main_phase_text, e);
  }

  // Backup phase: the data database is complete by now; a failure here only
  // leaves the backup behind.
  int status = 0;
  try {
    if (settings.backup_flag == 1) {
      auto backup = Database::Open(settings.backup_path);
      run.backup = backup.get();
      CopyIntervalToBackup(run);
      PurgeOldIntervalRows(run, settings.backup_retention_years, Target::kBackup);
      backup->Close();
      run.backup = nullptr;
    }
    tag_cursor->Close();
    master->Close();
    data->Close();
  } catch (const std::exception& e) {
    status = EndRunAfterFailure(build.backup_phase_text, e);
  }
  run.backup = nullptr;
  tag_cursor.reset();
  master.reset();
  data.reset();
  if (status == 0) SetRunningFlag(false);

  // The chain goes on whenever the slot is in the data database: a backup
  // that failed must not cost the half hour or the hour their aggregation.
  try {
    const std::optional<std::string> next = ChainCommandLine(build, run.slot, !argument.empty());
    if (next) StartNext(start, *next);
  } catch (const std::exception& e) {
    status = EndRunAfterFailure(build.backup_phase_text, e);
  }
  return status;
}

}  // namespace velmori
