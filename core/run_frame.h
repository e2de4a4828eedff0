#ifndef VELMORI_CORE_RUN_FRAME_H_
#define VELMORI_CORE_RUN_FRAME_H_

// What every aggregation run does around its passes, whatever its slot:
// the running flag and the client check at its start, the storage settings
// it reads, and the handler that reports a failure and ends the run.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/error.h"

namespace velmori {

// Raises the running flag; on a client PC ([SERVER] FLG "1"), whose
// databases are the server's, lowers it again at once. Returns false when
// the run must end there.
bool RaiseRunningFlagUnlessClient();

// Where the run keeps its rows and for how long.
struct StorageSettings {
  int16_t data_retention_years = 0;    // [DB] Hozon
  int16_t backup_flag = 0;             // [BackUpDB] Flg; 1 keeps the backup
  std::string backup_path;             // [BackUpDB] Name
  int16_t backup_retention_years = 0;  // [BackUpDB] Hozon
};

// Read in this order, also on a PC that keeps no backup: a numeric key that
// is empty or no number fails the run before any database is opened.
StorageSettings ReadStorageSettings();

// The date-time a run's command line names. A text that is no date-time is
// a type-mismatch Failure of the run.
DateTime ArgumentDateTime(const std::string& argument);

// A failure of any kind, as a run's handler reports it.
Failure AsFailure(const std::exception& e);

// A run's handler: the two-line report with the phase's text, the running
// flag lowered. Returns the exit status of a failed run, 1.
int EndRunAfterFailure(std::string_view phase_text, const std::exception& e);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_FRAME_H_
