#ifndef VELMORI_CORE_HOUR_PASS_TAG_KIND_PASSES_H_
#define VELMORI_CORE_HOUR_PASS_TAG_KIND_PASSES_H_

// The run of the ODBC, calculated and spreadsheet passes after a period's
// collected tags.

#include <cstddef>
#include <optional>

#include "core/hour_pass/excel_tags.h"
#include "core/passes/calc_tags.h"
#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// What the current-point run does otherwise in these passes: it keeps a
// formula result whole and marks its spreadsheet texts and lines.
struct TagKindPassOptions {
  std::optional<std::size_t> calc_result_width = kCalcResultWidth;
  ExcelLinkOptions excel;
};

// The passes after the hour's collected tags, in their fixed order.
void RunTagKindPasses(AggregationRun& run, db::Recordset& rows,
                      const TagKindPassOptions& options = {});

}  // namespace velmori

#endif  // VELMORI_CORE_HOUR_PASS_TAG_KIND_PASSES_H_
