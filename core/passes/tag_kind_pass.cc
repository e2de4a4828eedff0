/*
 * Walks the tag master for one tag kind. For each matching tag it runs the value routine on the
 * tag's period row inside RunTagStep, then stores the row with fresh summaries. Given a database,
 * it first collects the kind's tag ids for the group reader and brackets each tag with BeginRow
 * and EndRow. Otherwise it checks StopIfAsked before each tag.
 */
#include "core/passes/tag_kind_pass.h"

#include <optional>
#include <vector>

#include "core/databases/schema_names.h"
#include "core/passes/row_summary.h"
#include "core/run/run_stop.h"
#include "core/run/tag_step.h"
#include "core/run/write_groups.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"

namespace velmori {

void RunTagKindPass(AggregationRun& run, db::Recordset& rows, int16_t kind,
                    const TagValueRoutine& value_routine, db::Database* grouped_on) {
  db::Recordset& tag = *run.tag_cursor;
  const TagColumns columns(tag);
  std::optional<WriteGroups> groups;
  std::vector<db::Value> tag_ids;
  if (grouped_on != nullptr) {
    groups.emplace(nullptr, nullptr, *grouped_on);
    // Up to a tag whose kind cannot be read: the walk below ends there.
    try {
      for (tag.MoveFirst(); !tag.Eof(); tag.MoveNext()) {
        if (columns.Kind(tag) == kind) tag_ids.emplace_back(columns.Id(tag));
      }
    } catch (const Failure&) {
    }
    // The reader outlives this block: the column's index goes by value.
    const int tag_id = rows.FieldIndex(col::kTagId);
    groups->SetGroupReader([&rows, &tag_ids, tag_id](int first_row) {
      rows.ReadAgain(tag_id, GroupKeys(tag_ids, first_row));
    });
  }
  // The id collection left the cursor at Eof or at the failing tag, so the walk starts again from
  // the first tag.
  tag.MoveFirst();
  while (!tag.Eof()) {
    if (columns.Kind(tag) == kind) {
      if (groups) {
        groups->BeginRow();
      } else {
        StopIfAsked();
      }
      RunTagStep(tag, &rows, [&] {
        // The row counts as new when no row of this period holds the tag's id.
        const bool is_new = !FindPeriodRow(rows, TagIdOf(tag));
        value_routine(run, rows, is_new);
        UpdateSummarized(run, rows);
      });
      if (groups) groups->EndRow();
    }
    tag.MoveNext();
  }
  if (groups) groups->Finish();
}

void OpenTagRowForWriting(const AggregationRun& run, db::Recordset& rows, bool is_new) {
  const int64_t tag_id = TagIdOf(*run.tag_cursor);
  // A new row gets the tag's id and the run's period key before the routine's cell is stored.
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
