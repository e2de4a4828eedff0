#ifndef VELMORI_CORE_PASSES_TAG_KIND_PASS_H_
#define VELMORI_CORE_PASSES_TAG_KIND_PASS_H_

// The shape shared by the passes over tags without raw data of their own
// (ODBC, calculated and spreadsheet-result tags): walk the tag master, and
// for every tag of the pass's kind let its value routine write the cell,
// summarise the row and store it. A tag whose stored texts cannot be
// converted costs its own cell only (RunTagStep).

#include <cstdint>
#include <functional>

#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// Leaves the tag's row of `rows` open for writing with its cell set (or
// left as it was). `is_new`: the tag had no row among the period's rows.
using TagValueRoutine = std::function<void(AggregationRun& run, db::Recordset& rows, bool is_new)>;

// With `grouped_on` (the database of `rows`) the tags' writes go in groups
// (write_groups.h), unpaused: for routines that wait on nothing outside the
// run, as a group's rows are locked while they work.
void RunTagKindPass(AggregationRun& run, db::Recordset& rows, int16_t kind,
                    const TagValueRoutine& value_routine, db::Database* grouped_on = nullptr);

// A value routine's last step: find the tag's row again (the routine may
// have moved the set) and put it in edit mode, or add it with TAG_ID and the
// key of the period the set holds.
void OpenTagRowForWriting(const AggregationRun& run, db::Recordset& rows, bool is_new);

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_TAG_KIND_PASS_H_
