/*
 * Walks the tag cursor from its first row and handles only tags of one P種別 kind. For each, it
 * looks for the tag's period row, lets the caller's routine fill values, then stores the row with
 * its summary. OpenTagRowForWriting puts that row into add or edit mode for the routine.
 */
#include "core/tag_kind_pass.h"

#include "core/run_stop.h"
#include "core/schema_names.h"
#include "core/summarize_row.h"
#include "core/tag_fields.h"
#include "core/tag_step.h"

namespace velmori {

void RunTagKindPass(AggregationRun& run, db::Recordset& rows, int16_t kind,
                    const TagValueRoutine& value_routine) {
  db::Recordset& tag = *run.tag_cursor;
  const TagColumns columns(tag);
  tag.MoveFirst();
  while (!tag.Eof()) {
    if (columns.Kind(tag) == kind) {
      // Checked only for matching tags, so a stop request takes effect between tags of this kind.
      StopIfAsked();
      RunTagStep(tag, &rows, [&] {
        const bool is_new = !FindPeriodRow(rows, TagIdOf(tag));
        value_routine(run, rows, is_new);
        UpdateSummarized(run, rows);
      });
    }
    tag.MoveNext();
  }
}

void OpenTagRowForWriting(const AggregationRun& run, db::Recordset& rows, bool is_new) {
  const int64_t tag_id = TagIdOf(*run.tag_cursor);
  if (is_new) {
    rows.AddNew();
    // A new row gets its key fields here, TAG_ID and the run's period key; the routine sets the
    // rest.
    rows.SetField(col::kTagId, tag_id);
    rows.SetField(col::kDate, run.PeriodKey());
    return;
  }
  // The row is looked up again so that Edit opens this tag's own row wherever the cursor stands on
  // entry.
  FindPeriodRow(rows, tag_id);
  rows.Edit();
}

}  // namespace velmori
