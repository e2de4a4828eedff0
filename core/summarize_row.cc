/*
 * Works out a period row's TOTAL, AVE, MAX and MIN from its slot cells. SummaryFields resolves
 * every field index once, for a row recordset and a tag recordset. SummarizeRow reads the pending
 * row's cells as optional texts, with Null as an empty optional. It takes the four flags and the
 * number pattern from the tag under run.tag_cursor and passes them to SummarizeCells.
 * UpdateSummarized runs that step inside the recordset's Update callback, on the row handed to it.
 */
#include "core/summarize_row.h"

#include <optional>
#include <string>
#include <vector>

#include "core/row_summary.h"
#include "core/tag_fields.h"

namespace velmori {
namespace {

// The flag field is read by index through FlagValue, so Null or empty text counts as unset.
bool FlagAt(const db::Recordset& tag, int field) { return FlagValue(tag.Field(field)); }

}  // namespace

SummaryFields::SummaryFields(const db::Recordset& rows, const db::Recordset& tags,
                             int slot_count)
    : total(rows.FieldIndex("TOTAL")),
      ave(rows.FieldIndex("AVE")),
      max(rows.FieldIndex("MAX")),
      min(rows.FieldIndex("MIN")),
      total_flag(tags.FieldIndex("TOTAL_FLG")),
      ave_flag(tags.FieldIndex("AVE_FLG")),
      max_flag(tags.FieldIndex("MAX_FLG")),
      min_flag(tags.FieldIndex("MIN_FLG")),
      pattern(tags.FieldIndex("有効桁")) {
  cells.reserve(slot_count);
  // Indexes are kept in slot order, so cells[0] is slot 1; a slot_count of 24 gives 24 indexes.
  for (int c = 1; c <= slot_count; ++c) cells.push_back(rows.FieldIndex(SlotField(c)));
}

void SummarizeRow(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields) {
  std::vector<std::optional<std::string>> cells;
  cells.reserve(fields.cells.size());
  for (int field : fields.cells) {
    const db::Value& v = row.Field(field);
    // Null stays distinct from any text, so SummarizeCells can tell an unfilled slot from a filled
    // one.
    if (v.IsNull()) {
      cells.emplace_back(std::nullopt);
    } else {
      cells.emplace_back(v.AsText());
    }
  }
  // The flags come from tag_cursor, so the cursor must stand on the tag whose row this is.
  const db::Recordset& tag = *run.tag_cursor;
  const SummaryFlags flags{FlagAt(tag, fields.total_flag), FlagAt(tag, fields.ave_flag),
                           FlagAt(tag, fields.max_flag), FlagAt(tag, fields.min_flag)};
  const Summary s = SummarizeCells(cells, flags, tag.Field(fields.pattern).AsText());
  row.SetField(fields.total, s.total);
  row.SetField(fields.ave, s.ave);
  row.SetField(fields.max, s.max);
  row.SetField(fields.min, s.min);
}

void UpdateSummarized(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields) {
  // The summary is worked out on `stored`, the row Update hands in, not on the row as read
  // earlier.
  row.Update([&](db::Recordset& stored) { SummarizeRow(run, stored, fields); });
}

}  // namespace velmori
