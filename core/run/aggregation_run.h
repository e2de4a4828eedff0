#ifndef VELMORI_CORE_RUN_AGGREGATION_RUN_H_
#define VELMORI_CORE_RUN_AGGREGATION_RUN_H_

// The state one aggregation run sets up and its passes share: the slot it
// aggregates, the open databases, the tag master cursor and the business
// periods. A run owns one of these; every pass takes it by reference and
// none calls back into the run.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/periods/business_period.h"
#include "core/tags/raw_data.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori {

enum class Target : int16_t { kData = 0, kBackup = 1 };

// The databases a run has open, as its passes reach them. The run frame
// owns them (RunDatabases) and lends them for the length of the run.
struct RunDatabaseHandles {
  db::Database* master = nullptr;
  db::Database* data = nullptr;
  // Only while the backup phase fills it.
  db::Database* backup = nullptr;
  // "SELECT * FROM M_TAG ORDER BY TAG", a snapshot open for the whole run.
  db::Recordset* tag_cursor = nullptr;

  db::Database& Db(Target target) const { return target == Target::kBackup ? *backup : *data; }
};

// The pause per row that the plant's programs keep (AggregationRun::pause).
inline constexpr std::chrono::milliseconds kRowPause{10};

struct AggregationRun : RunDatabaseHandles {
  // The end of the hour (or slot) being aggregated.
  DateTime slot_end;
  // Counters take their previous reading from the raw data file.
  bool raw_prev_counter_mode = false;
  // The window of the raw readers: 60, 30 or 5 minutes.
  int interval_minutes = 60;
  // Log message of a raw reading failure, by program.
  std::string raw_failure_message = "集計 RawDataGetValueエラー発生";
  // Pause per tag row of the hour pass and per source row of the roll-ups,
  // taken after each group of rows (write_groups.h). The plant's programs
  // keep it; the benchmark switches it off.
  std::chrono::milliseconds pause = kRowPause;

  // Record of the current collected tag in the day's raw data file.
  int16_t raw_record_number = 1;
  // The day files, opened once for the run.
  mutable RawDayFiles raw_files;

  BusinessPeriods periods;
  // Number of value cells a row summary covers: 24, the days of the
  // business month, or 12.
  int16_t slot_count = 24;

  // The period key of the rows a summary works on, chosen by slot_count.
  const std::string& PeriodKey() const;
};

// Lets the rest of the system run between tags (the other programs wait
// for the database otherwise):
// the pause of `rows` rows (a group's, once it is committed). It is also
// the passes' check point for a stop (StopIfAsked): the pause ends early
// and the run ends here, with no row pending.
void PauseBetweenRows(const AggregationRun& run, int rows = 1);

// The business day before the one whose key is given, as a key.
std::string PreviousDayKey(const std::string& day_key);

// "DATA_" and the slot number.
std::string SlotField(int slot);

// Puts the tag's row of `rows` (the rows of one period key) into add or
// edit mode. With no row at all a row is added without a search. A new row
// gets TAG_ID and DATE and nothing else.
void FindOrAddPeriodRow(db::Recordset& rows, int64_t tag_id, const std::string& key);

// Whether `rows` holds the tag's row; leaves it current when it does.
bool FindPeriodRow(db::Recordset& rows, int64_t tag_id);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_AGGREGATION_RUN_H_
