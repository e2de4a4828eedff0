/*
 * Computes a period row's TOTAL, AVE, MAX and MIN from the stored texts of its DATA cells.
 * CellSums takes the cells one at a time in Add, keeping counts, a sum and the extremes, and
 * Finish turns these into four texts. SummarizeCells feeds it a list of texts. SummarizeRow feeds
 * it the current row's fields, reading the flags and pattern from the tag under the run's
 * tag_cursor. UpdateSummarized runs SummarizeRow inside the set's Update.
 */
#include "core/passes/row_summary.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/databases/schema_names.h"
#include "core/tags/tag_fields.h"
#include "core/values/value_text.h"

namespace velmori {
namespace {

// A summary whose flag is off and a formatted text longer than kSummaryMaxChars both give "". For
// example, 1000000000.00 with pattern "0.00" has 13 characters.
std::string SummaryText(bool on, double v, const NumberPattern& pattern) {
  if (!on) return "";
  std::string text = FormatValueText(v, pattern);
  if (text.size() > kSummaryMaxChars) return "";
  return text;
}

bool FlagAt(const db::Recordset& tag, int field) { return FlagValue(tag.Field(field)); }

// A value's text as AsText gives it; a text value's own, without a copy.
std::string_view TextOf(const db::Value& v, std::string* scratch) {
  // The view points into `v` or into `*scratch`, so it must be used before the next call with the
  // same scratch.
  if (v.IsText()) return v.TextView();
  *scratch = v.AsText();
  return *scratch;
}

}  // namespace

void CellSums::Add(std::optional<std::string_view> cell) {
  switch (ClassifyCell(cell)) {
    case CellKind::kValue: {
      const double x = ReadCellValue(*cell);
      // The first valid cell sets both extremes, so a row of only negatives does not keep the
      // initial 0 as its maximum.
      if (valid_ == 0) greatest_ = least_ = x;
      if (x >= greatest_) greatest_ = x;
      if (x <= least_) least_ = x;
      sum_ += x;
      ++valid_;
      break;
    }
    // Cells such as "*" are counted, but they add nothing to the sum or to the divisor of AVE.
    case CellKind::kInvalid: ++invalid_; break;
    case CellKind::kNone: break;
  }
}

Summary CellSums::Finish(SummaryFlags flags, std::string_view pattern) const {
  Summary s;
  if (valid_ == 0) {
    // One "*" alone leaves the summaries empty; two or more make them "*",
    // and the flags do not matter then.
    if (invalid_ >= 2) {
      const std::string star(kInvalidValueText);
      s = Summary{star, star, star, star};
    }
    return s;
  }
  // Taken apart once for the four texts.
  const NumberPattern parts(pattern);
  s.total = SummaryText(flags.total, sum_, parts);
  // AVE divides by the valid cells only: "10.0", Null, "20.0" give 30 / 2 = 15.0.
  s.ave = SummaryText(flags.ave, sum_ / valid_, parts);
  s.max = SummaryText(flags.max, greatest_, parts);
  s.min = SummaryText(flags.min, least_, parts);
  return s;
}

Summary SummarizeCells(const std::vector<std::optional<std::string>>& cells, SummaryFlags flags,
                       std::string_view pattern) {
  CellSums sums;
  for (const std::optional<std::string>& cell : cells) sums.Add(cell);
  return sums.Finish(flags, pattern);
}

SummaryFields::SummaryFields(const db::Recordset& rows, const db::Recordset& tags, int slot_count)
    : total(rows.FieldIndex(col::kTotal)),
      ave(rows.FieldIndex(col::kAverage)),
      max(rows.FieldIndex(col::kMaximum)),
      min(rows.FieldIndex(col::kMinimum)),
      total_flag(tags.FieldIndex(col::kTotalFlag)),
      ave_flag(tags.FieldIndex(col::kAverageFlag)),
      max_flag(tags.FieldIndex(col::kMaximumFlag)),
      min_flag(tags.FieldIndex(col::kMinimumFlag)),
      pattern(tags.FieldIndex(col::kPattern)) {
  cells.reserve(slot_count);
  // Only DATA_1 to DATA_<slot_count> are read, for example 28 cells for a 28-day month.
  for (int c = 1; c <= slot_count; ++c) cells.push_back(rows.FieldIndex(SlotField(c)));
}

void SummarizeRow(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields) {
  const db::Recordset& tag = *run.tag_cursor;
  const SummaryFlags flags{FlagAt(tag, fields.total_flag), FlagAt(tag, fields.ave_flag),
                           FlagAt(tag, fields.max_flag), FlagAt(tag, fields.min_flag)};
  // The cells are read where the row holds them: nothing of the row
  // changes before its summaries are set.
  CellSums sums;
  std::string scratch;
  for (int field : fields.cells) {
    const db::Value& v = row.Field(field);
    if (v.IsNull()) {
      sums.Add(std::nullopt);
    } else {
      sums.Add(TextOf(v, &scratch));
    }
  }
  Summary s = sums.Finish(flags, TextOf(tag.Field(fields.pattern), &scratch));
  // These writes are reached only if no cell threw in Add, so an unreadable cell leaves all four
  // stored summaries unchanged.
  row.SetField(fields.total, std::move(s.total));
  row.SetField(fields.ave, std::move(s.ave));
  row.SetField(fields.max, std::move(s.max));
  row.SetField(fields.min, std::move(s.min));
}

void UpdateSummarized(const AggregationRun& run, db::Recordset& row, const SummaryFields& fields) {
  // The summary is worked out on `stored`, the row handed in by Update, not on the copy the caller
  // read earlier.
  row.Update([&](db::Recordset& stored) { SummarizeRow(run, stored, fields); });
}

}  // namespace velmori
