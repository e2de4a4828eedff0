/*
 * Runs one interval slot's aggregation and then its purge on a server, over one connection to the
 * "master" schema and one to "data". An IntervalRun carries the build, the slot, both connections
 * and an open tag cursor into AggregateInterval and then PurgeOldIntervalRows.
 */
#include "bench/server_slot.h"

#include "core/databases/shared_sql.h"
#include "interval/interval_backup.h"
#include "interval/interval_pass.h"
#include "interval/interval_run_state.h"
#include "platform/db/db.h"

namespace velmori::bench {

void RunIntervalSlotOnServer(const std::string& uri, const IntervalBuild& build, DateTime end,
                             int16_t retention_years) {
  const auto master = db::Database::OpenServer(uri, "master");
  const auto data = db::Database::OpenServer(uri, "data");
  const auto tag_cursor = master->OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  IntervalRun run;
  run.build = &build;
  run.slot = SlotOf(build, end);
  run.master = master.get();
  run.data = data.get();
  run.tag_cursor = tag_cursor.get();
  AggregateInterval(run);
  PurgeOldIntervalRows(run, retention_years, Target::kData);
  tag_cursor->Close();
  master->Close();
  data->Close();
}

}  // namespace velmori::bench
