/*
 * Reads, with one snapshot query, every row of a period table whose date is one of the week's day
 * keys and whose tag is on the page. DayValue then seeks in that snapshot with FindFirst, which
 * moves its one shared current record. With no tags or no days, no recordset is opened and every
 * DayValue is empty.
 */
#include "autoprint/week_rows.h"

#include <set>

#include "autoprint/week_values.h"
#include "core/databases/schema_names.h"

namespace velmori {
namespace {

// A text as FindFirst's criterion spells it: quoted, quotes doubled.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return quoted + "'";
}

// "?, ?, ?" for n values.
std::string Marks(size_t n) {
  std::string marks;
  for (size_t i = 0; i < n; ++i) marks += i == 0 ? "?" : ", ?";
  return marks;
}

}  // namespace

WeekRows::WeekRows(db::Database& data, const std::string& table,
                   const std::vector<std::string>& day_keys, const std::vector<PageItem>& items) {
  std::set<int64_t> tags;
  for (const PageItem& item : items) {
    if (!item.tag_id.IsNull()) tags.insert(item.TagId());
  }
  if (tags.empty() || day_keys.empty()) return;
  // Parameters follow the placeholders' order: the day keys first, then the distinct tags in
  // ascending order.
  std::vector<db::Value> params;
  for (const std::string& key : day_keys) params.emplace_back(key);
  for (int64_t tag : tags) params.emplace_back(tag);
  rows_ = data.OpenRecordset("SELECT * FROM " + table + " WHERE " + col::kDate + " IN (" +
                                 Marks(day_keys.size()) + ") AND " + col::kTagId + " IN (" +
                                 Marks(tags.size()) + ")",
                             db::RecordsetType::kSnapshot, params);
}

WeekRows::~WeekRows() = default;

std::string WeekRows::DayValue(const PageItem& item, const std::string& day_key) {
  if (!rows_ || rows_->RecordCount() == 0) return "";
  // Quoted doubles any quote, so a key a'b is sent as 'a''b'.
  rows_->FindFirst(std::string(col::kTagId) + " = " + std::to_string(item.TagId()) + " AND " +
                   col::kDate + " = " + Quoted(day_key));
  if (rows_->NoMatch()) return "";
  return WeekDayValue(*rows_, item);
}

}  // namespace velmori
