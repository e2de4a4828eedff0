#include "core/summarize_row.h"

#include <optional>
#include <string>
#include <vector>

#include "core/row_summary.h"
#include "core/tag_fields.h"

namespace velmori {

void SummarizeRow(const AggregationRun& run, db::Recordset& row, int slot_count) {
  std::vector<std::optional<std::string>> cells;
  cells.reserve(slot_count);
  for (int c = 1; c <= slot_count; ++c) {
    const db::Value v = row.Field(SlotField(c));
    if (v.IsNull()) {
      cells.emplace_back(std::nullopt);
    } else {
      cells.emplace_back(v.AsText());
    }
  }
  const db::Recordset& tag = *run.tag_cursor;
  const Summary s = SummarizeCells(cells, SummaryFlagsOf(tag), PatternOf(tag));
  row.SetField("TOTAL", s.total);
  row.SetField("AVE", s.ave);
  row.SetField("MAX", s.max);
  row.SetField("MIN", s.min);
}

void UpdateSummarized(const AggregationRun& run, db::Recordset& row, int slot_count) {
  row.Update([&](db::Recordset& stored) { SummarizeRow(run, stored, slot_count); });
}

}  // namespace velmori
