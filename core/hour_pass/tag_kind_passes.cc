#include "core/hour_pass/tag_kind_passes.h"

#include "core/hour_pass/excel_tags.h"
#include "core/hour_pass/odbc_tags.h"
#include "core/passes/calc_tags.h"

namespace velmori {

void RunTagKindPasses(AggregationRun& run, db::Recordset& rows, const TagKindPassOptions& options) {
  // The order decides what each pass sees: formulas read the ODBC values of
  // the hour, the spreadsheet gets the calculated ones, and what it gives
  // back comes last, so no formula of this run reads it.
  ProcessOdbcTags(run, rows);
  ProcessCalcTags(run, rows, options.calc_result_width);
  WriteExcelInputTags(run, rows, options.excel);
  ProcessExcelResultTags(run, rows, options.excel);
}

}  // namespace velmori
