#include "core/passes/tag_kind_pass.h"

#include "core/databases/schema_names.h"
#include "core/passes/row_summary.h"
#include "core/run/run_stop.h"
#include "core/run/tag_step.h"
#include "core/tags/tag_fields.h"

namespace velmori {

void RunTagKindPass(AggregationRun& run, db::Recordset& rows, int16_t kind,
                    const TagValueRoutine& value_routine) {
  db::Recordset& tag = *run.tag_cursor;
  const TagColumns columns(tag);
  tag.MoveFirst();
  while (!tag.Eof()) {
    if (columns.Kind(tag) == kind) {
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
    rows.SetField(col::kTagId, tag_id);
    rows.SetField(col::kDate, run.PeriodKey());
    return;
  }
  FindPeriodRow(rows, tag_id);
  rows.Edit();
}

}  // namespace velmori
