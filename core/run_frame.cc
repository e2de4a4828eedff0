/*
 * Helpers each run calls around its passes. The running flag goes up unless config marks a client,
 * storage settings are read from config, the command-line date-time is parsed, and a failure
 * handler reports the failure, lowers the flag and yields exit status 1.
 */
#include "core/run_frame.h"

#include "core/config.h"
#include "core/db_paths.h"
#include "core/error_log.h"
#include "core/running_flag.h"

namespace velmori {

bool RaiseRunningFlagUnlessClient() {
  SetRunningFlag(true);
  // Only the exact text "1" marks a client; any other value, including an empty one, lets the run
  // go on.
  if (ReadConfigValue("SERVER", "FLG") == "1") {
    SetRunningFlag(false);
    return false;
  }
  return true;
}

StorageSettings ReadStorageSettings() {
  StorageSettings s;
  s.data_retention_years = ReadConfigInt16("DB", "Hozon");
  s.backup_flag = ReadConfigInt16("BackUpDB", "Flg");
  s.backup_path = BackupDbPath();
  s.backup_retention_years = ReadConfigInt16("BackUpDB", "Hozon");
  return s;
}

DateTime ArgumentDateTime(const std::string& argument) {
  DateTime t;
  if (!ParseDateTime(argument, &t)) {
    // The rejected argument is appended in parentheses, so "abc" ends the message with "(abc)".
    throw Failure(err::kTypeMismatch, ProgramName(), "型が一致しません。 (" + argument + ")");
  }
  return t;
}

Failure AsFailure(const std::exception& e) {
  // A Failure keeps its own code and source; any other exception becomes an application-defined
  // Failure carrying its what() text.
  if (auto* f = dynamic_cast<const Failure*>(&e)) return *f;
  return Failure(err::kApplicationDefined, ProgramName(), e.what());
}

int EndRunAfterFailure(std::string_view phase_text, const std::exception& e) {
  ReportRunFailure(phase_text, AsFailure(e));
  SetRunningFlag(false);
  return 1;
}

}  // namespace velmori
