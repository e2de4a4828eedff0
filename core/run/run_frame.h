#ifndef VELMORI_CORE_RUN_RUN_FRAME_H_
#define VELMORI_CORE_RUN_RUN_FRAME_H_

// What every aggregation run does around its passes, whatever its slot:
// the running flag and the client check at its start, the storage settings
// it reads, the databases it opens and closes, the backup phase, and the
// handler that reports a failure and ends the run.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/config_reads.h"
#include "core/databases/db_paths.h"
#include "core/run/aggregation_run.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/text/datetime.h"

namespace velmori {

// Raises the running flag; on a client PC ([SERVER] FLG "1"), whose
// databases are the server's, lowers it again at once. Returns false when
// the run must end there.
bool RaiseRunningFlagUnlessClient();
inline constexpr KeyList<1> kClientCheckKeys = {&keys::kServerFlg};

// Where the run keeps its rows and for how long.
struct StorageSettings {
  int16_t data_retention_years = 0;    // [DB] Hozon
  bool backup_flag = false;            // [BackUpDB] Flg is 1: the backup is kept
  db::Place backup;                    // [BackUpDB] Name
  int16_t backup_retention_years = 0;  // [BackUpDB] Hozon
  DatabasePlaces databases;            // [DB] Name
};

// Read in this order, also on a PC that keeps no backup: a numeric key that
// is empty or no number fails the run before any database is opened.
StorageSettings ReadStorageSettings();
inline constexpr KeyList<5> kStorageSettingsKeys = {&keys::kDataRetentionYears, &keys::kBackUpDbFlg,
                                                    &keys::kBackUpDbName,
                                                    &keys::kBackupRetentionYears, &keys::kDbName};

// How the master database's writes reach the disk.
enum class MasterWrites {
  kDefault,
  // Each write synced before the next: what a run writes in the master
  // database must survive a power cut in the order it was written.
  kSynced,
};

// What a run opens at its start and closes at its end: the master
// database, the data database beside it and the tag cursor on the master.
// Whatever is still open when it goes is released without closing, as the
// end of the program always released it.
class RunDatabases {
 public:
  // Opens the master database, then the data database, where `places`
  // says, then the tag cursor ("SELECT * FROM M_TAG ORDER BY TAG", a
  // snapshot), and lends the three to `run`.
  void Open(RunDatabaseHandles& run, const DatabasePlaces& places,
            MasterWrites writes = MasterWrites::kDefault);

  // Closes the tag cursor, then the master database, then the data
  // database.
  void Close();

 private:
  std::unique_ptr<db::Database> master_;
  std::unique_ptr<db::Database> data_;
  std::unique_ptr<db::Recordset> tag_cursor_;
};

// The backup phase, once the data database is complete. When the backup is
// on ([BackUpDB] Flg 1): opens the backup database, lends it to `run` while
// `fill` writes it, and closes it. An empty [BackUpDB] Name is a backup
// database that cannot be opened. With any other flag nothing happens.
// It begins with a check point (StopIfAsked): a run stopped by then ends
// in the backup phase, with the data database complete.
void UpdateBackup(const StorageSettings& storage, RunDatabaseHandles& run,
                  const std::function<void()>& fill);

// The years a date-time on a run's command line may name, the same as the
// clock's. The period keys hold four-digit years, and a run derives keys up
// to a year before its slot (the business month and year) and purges keys
// up to 89 years before it (the longest retention the 16-bit arithmetic
// allows): from the year 100 on every one of them is a year the keys can
// name. A year typed with two digits ("24/01/05") lies below.
inline constexpr int kFirstArgumentYear = kFirstUsableYear;
inline constexpr int kLastArgumentYear = kLastUsableYear;

// A run's command line read once, at its start: the date-time `argument`
// names; none without an argument or for one that is no date-time. Its
// year is not checked here.
std::optional<DateTime> ReadArgument(const std::string& argument);

// The date-time a run's command line names, `parsed` being what
// ReadArgument made of `argument`. A text that is no date-time, or whose
// year lies outside the years above, is a type-mismatch Failure of the run.
DateTime ArgumentDateTime(const std::string& argument, const std::optional<DateTime>& parsed);

// The latest end a slot named on the command line may have: the end of the
// slot of `slot_minutes` (60 for an hour, 30, 5) in progress on the clock.
// At 11:05 that is 12:00 for an hour; at 10:07:20 it is 10:10:00 for five
// minutes and 10:30:00 for thirty. The slot in progress itself may be
// named (a clock a little ahead of this one), a later one not.
DateTime LatestArgumentSlotEnd(int slot_minutes);

// Refuses `slot_end`, as the run takes it from `argument`, when it lies
// beyond LatestArgumentSlotEnd: an invalid-argument Failure of the run,
// raised before any database is opened. One mistyped digit would otherwise
// aggregate a slot that has not come and purge, by the retention rule,
// the real rows of years ago.
void RefuseFutureSlot(DateTime slot_end, int slot_minutes, const std::string& argument);

// The name a run's log lines give the slot it was started for (SlotNaming):
// the program, a blank and the slot's end as "yyyy/mm/dd hh:nn:ss", which
// is the command line that aggregates the slot again; an argument that
// names no date-time (`slot_end` empty) stands as it was typed.
std::string SlotName(std::string_view program, const std::optional<DateTime>& slot_end,
                     std::string_view argument);

// The line of a copy that ends at once because another copy of the program
// runs; its value is the slot this copy leaves undone.
inline constexpr std::string_view kSecondCopyMessage = "二重起動のため集計していません";

// Ends a run at once because another copy runs: the one line above, and
// neither the flag nor anything else written. The running copy does a slot
// of its own, so this one's would otherwise stay empty without a trace. A
// log that cannot be written is told on standard error. Returns the exit
// status, 0.
int EndAsSecondCopy() noexcept;

// A run's handler: the two-line report with the phase's text, the running
// flag lowered. Returns the exit status of a failed run, 1.
int EndRunAfterFailure(std::string_view phase_text, const std::exception& e);

// The normal end of a run: closes `databases` and lowers the running flag.
// A failure while closing goes to the handler with `phase_text`. Returns
// the run's exit status.
int EndRun(RunDatabases& databases, std::string_view phase_text);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_RUN_FRAME_H_
