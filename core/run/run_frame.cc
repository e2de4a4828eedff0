/*
 * Frames each aggregation run around its passes: the running flag and client check, the storage
 * settings, the command-line slot, opening and closing the databases, the backup phase and the
 * exit status. EndRun and EndRunAfterFailure both leave the flag at "0"; EndAsSecondCopy only
 * logs.
 */
#include "core/run/run_frame.h"

#include <iostream>

#include "core/config/config.h"
#include "core/databases/db_paths.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "core/run/run_stop.h"
#include "core/run/running_flag.h"
#include "platform/base/error.h"
#include "platform/db/db_catalog.h"
#include "platform/text/format.h"

namespace velmori {

// The flag goes up before the client check, so on a client it is briefly "1" and is lowered again
// before false is returned.
bool RaiseRunningFlagUnlessClient() {
  SetRunningFlag(true);
  if (ReadConfigValue(keys::kServerFlg) == "1") {
    SetRunningFlag(false);
    return false;
  }
  return true;
}

StorageSettings ReadStorageSettings() {
  StorageSettings s;
  s.data_retention_years = ReadConfigInt16(keys::kDataRetentionYears);
  s.backup_flag = ReadConfigInt16(keys::kBackUpDbFlg) == 1;
  s.backup = BackupDbPlace();
  s.backup_retention_years = ReadConfigInt16(keys::kBackupRetentionYears);
  s.databases = ReadDatabasePlaces();
  return s;
}

void RunDatabases::Open(RunDatabaseHandles& run, const DatabasePlaces& places,
                        MasterWrites writes) {
  // The master opens first. If the data database then fails to open, master_ already holds the
  // master, and it is released without closing when this object goes.
  master_ = places.master.Open(kMasterSchema);
  if (writes == MasterWrites::kSynced) db::SyncEveryCommit(*master_);
  data_ = places.data.Open(kDataSchema);
  tag_cursor_ = master_->OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  run.master = master_.get();
  run.data = data_.get();
  run.tag_cursor = tag_cursor_.get();
}

void RunDatabases::Close() {
  // The cursor reads the master database, so it closes before the master does.
  tag_cursor_->Close();
  master_->Close();
  data_->Close();
}

void UpdateBackup(const StorageSettings& storage, RunDatabaseHandles& run,
                  const std::function<void()>& fill) {
  if (!storage.backup_flag) return;
  StopIfAsked();
  // Said as it is, rather than as a file named "" that was not found.
  if (storage.backup.empty()) {
    throw Failure(err::kDbCannotOpen, "DAO.Workspace", "[BackUpDB] Name is empty");
  }
  std::unique_ptr<db::Database> backup = storage.backup.Open(kDataSchema);
  run.backup = backup.get();
  // The run must not keep a database that is gone, also after a failure.
  struct Unlend {
    RunDatabaseHandles& run;
    ~Unlend() { run.backup = nullptr; }
  } unlend{run};
  fill();
  backup->Close();
}

std::optional<DateTime> ReadArgument(const std::string& argument) {
  DateTime t;
  if (argument.empty() || !ParseDateTime(argument, &t)) return std::nullopt;
  return t;
}

DateTime ArgumentDateTime(const std::string& argument, const std::optional<DateTime>& parsed) {
  if (!parsed) {
    throw Failure(err::kTypeMismatch, ProgramName(), "型が一致しません。 (" + argument + ")");
  }
  const int year = ToCivil(*parsed).year;
  if (year < kFirstArgumentYear || year > kLastArgumentYear) {
    throw Failure(err::kTypeMismatch, ProgramName(),
                  "型が一致しません。 (" + argument + " : 年は " +
                      std::to_string(kFirstArgumentYear) + " から " +
                      std::to_string(kLastArgumentYear) + " までです)");
  }
  return *parsed;
}

DateTime LatestArgumentSlotEnd(int slot_minutes) {
  const CivilTime now = ToCivil(Now());
  // For 60 minutes at 11:05, minute_of_day is 665 and slot_start is 660, and the end is built as
  // 720 minutes past midnight with hour 0, that is 12:00.
  const int minute_of_day = now.hour * 60 + now.minute;
  const int slot_start = minute_of_day - minute_of_day % slot_minutes;
  return MakeDateTime(now.year, now.month, now.day, 0, slot_start + slot_minutes);
}

void RefuseFutureSlot(DateTime slot_end, int slot_minutes, const std::string& argument) {
  const DateTime latest = LatestArgumentSlotEnd(slot_minutes);
  // A slot ending exactly at the latest end is accepted.
  if (slot_end <= latest) return;
  throw Failure(err::kInvalidProcedureCall, ProgramName(),
                "プロシージャの呼び出し、または引数が不正です。 (" + argument + " : " +
                    FormatDateTime(latest, "yyyy/mm/dd hh:nn:ss") + " より後の枠です)");
}

std::string SlotName(std::string_view program, const std::optional<DateTime>& slot_end,
                     std::string_view argument) {
  std::string name(program);
  name += ' ';
  // The formatted end rather than the typed text, so arguments typed differently for one slot give
  // one name.
  if (slot_end) {
    name += FormatDateTime(*slot_end, "yyyy/mm/dd hh:nn:ss");
  } else {
    name += argument;
  }
  return name;
}

int EndAsSecondCopy() noexcept {
  try {
    // The catch keeps this noexcept. The running flag is not touched: it belongs to the copy that
    // runs.
    WriteErrorLog(kSecondCopyMessage, NamedSlot(), kErrorLogIndex);
  } catch (const std::exception& e) {
    std::cerr << kSecondCopyMessage << " " << NamedSlot()
              << "\n(error log not written: " << e.what() << ")\n";
  }
  return 0;
}

int EndRunAfterFailure(std::string_view phase_text, const std::exception& e) {
  ReportRunFailure(phase_text, AsFailure(e));
  SetRunningFlag(false);
  return 1;
}

int EndRun(RunDatabases& databases, std::string_view phase_text) {
  try {
    databases.Close();
  } catch (const std::exception& e) {
    // The handler lowers the flag itself, so the flag is lowered once on either path.
    return EndRunAfterFailure(phase_text, e);
  }
  SetRunningFlag(false);
  return 0;
}

}  // namespace velmori
