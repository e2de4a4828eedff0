#ifndef VELMORI_INTERVAL_INTERVAL_RUN_STATE_H_
#define VELMORI_INTERVAL_INTERVAL_RUN_STATE_H_

// The state one interval run sets up and its passes share. The run owns
// it; every pass takes it by reference and none calls back into the run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "interval/interval_build.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori {

struct IntervalRun : RunDatabaseHandles {
  const IntervalBuild* build = nullptr;
  IntervalSlot slot;

  // Record of the current collected tag in the day's raw data file.
  int16_t raw_record_number = 1;
  // The row date of the hour-before tags, once the walk met one.
  std::optional<DateTime> hour_before_row_date;
  // The day files, opened once for the run.
  mutable RawDayFiles raw_files;

  // What the raw readers need for the current tag.
  RawReaderContext ReaderContext() const;
};

// The rows of `table` dated `date`, as a dynaset to write through.
std::unique_ptr<db::Recordset> OpenIntervalRows(db::Database& db, std::string_view table,
                                                DateTime date);

// Puts the tag's row of `rows` into add or edit mode; an added row gets
// TAG_ID and DATE and nothing else.
void FindOrAddIntervalRow(db::Recordset& rows, int64_t tag_id, DateTime date);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_RUN_STATE_H_
