#include "core/tag_kind_pass.h"

#include <string>

#include "core/calc_tags.h"
#include "core/excel_tags.h"
#include "core/odbc_tags.h"
#include "core/summarize_row.h"
#include "core/tag_fields.h"

namespace velmori {

void RunTagKindPass(AggregationRun& run, db::Recordset& rows, int16_t kind,
                    const TagValueRoutine& value_routine) {
  db::Recordset& tag = *run.tag_cursor;
  tag.MoveFirst();
  while (!tag.Eof()) {
    if (TagKindOf(tag) == kind) {
      const bool is_new = !FindPeriodRow(rows, TagIdOf(tag));
      value_routine(run, rows, is_new);
      UpdateSummarized(run, rows);
    }
    tag.MoveNext();
  }
}

void OpenTagRowForWriting(const AggregationRun& run, db::Recordset& rows, bool is_new) {
  const int64_t tag_id = TagIdOf(*run.tag_cursor);
  if (is_new) {
    rows.AddNew();
    rows.SetField("TAG_ID", tag_id);
    rows.SetField("DATE", run.PeriodKey());
    return;
  }
  FindPeriodRow(rows, tag_id);
  rows.Edit();
}

void RunTagKindPasses(AggregationRun& run, db::Recordset& rows,
                      const TagKindPassOptions& options) {
  // The order decides what each pass sees: formulas read the ODBC values of
  // the hour, the spreadsheet gets the calculated ones, and what it gives
  // back comes last, so no formula of this run reads it.
  ProcessOdbcTags(run, rows);
  ProcessCalcTags(run, rows, options.calc_result_width);
  WriteExcelInputTags(run, rows, options.excel);
  ProcessExcelResultTags(run, rows, options.excel);
}

}  // namespace velmori
