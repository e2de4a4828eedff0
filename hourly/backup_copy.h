#ifndef VELMORI_HOURLY_BACKUP_COPY_H_
#define VELMORI_HOURLY_BACKUP_COPY_H_

#include "core/run/aggregation_run.h"

namespace velmori {

// Copies the run's hour of every D_DDAT row of the business day, with the
// four summaries, from the data database into the backup database. An
// hour-before tag's value goes where the hour pass wrote it: one slot
// earlier, or at the day's first hour into the previous business day's
// last hour.
void CopyHourToBackup(AggregationRun& run);

}  // namespace velmori

#endif  // VELMORI_HOURLY_BACKUP_COPY_H_
