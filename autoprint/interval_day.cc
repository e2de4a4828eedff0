#include "autoprint/interval_day.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"

#include <algorithm>

namespace velmori {
namespace {

// The last minute of the day's slots: the slot that ends at the next
// midnight belongs to the next day.
constexpr int kLastMinute = 23 * 60 + 59;

}  // namespace

IntervalDay::IntervalDay(db::Database& data, std::string table, DateTime day,
                         const std::vector<PageItem>& items)
    : data_(data), table_(std::move(table)), day_(day) {
  // A tag that stands on the page twice is read once.
  for (const PageItem& item : items) {
    if (!item.tag_id.IsNull()) tags_.insert(item.TagId());
  }
  if (tags_.empty()) return;
  std::string sql = "SELECT " + JoinedNames({col::kTagId, col::kDate, col::kData}, ", ") +
                    " FROM " + table_ + " WHERE " + col::kTagId + " IN (";
  std::vector<db::Value> params;
  for (int64_t tag : tags_) {
    sql += params.empty() ? "?" : ", ?";
    params.emplace_back(tag);
  }
  sql += std::string(") AND ") + col::kDate + " >= ? AND " + col::kDate + " <= ?";
  params.emplace_back(day_);
  params.emplace_back(AddMinutes(day_, kLastMinute));

  auto rows = data_.OpenRecordset(sql, db::RecordsetType::kSnapshot, params);
  if (rows->RecordCount() != 0) {
    const int tag_field = rows->FieldIndex(col::kTagId);
    const int date_field = rows->FieldIndex(col::kDate);
    const int data_field = rows->FieldIndex(col::kData);
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
      const db::Value& date = rows->Field(date_field);
      if (!date.IsDateTime()) continue;  // no slot's moment: no cell shows it
      slots_.emplace(std::make_pair(rows->Field(tag_field).AsInteger(), date.AsDateTime().seconds),
                     rows->Field(data_field));
    }
  }
  rows->Close();
}

const db::Value& IntervalDay::Slot(int64_t tag, int minutes) const {
  static const db::Value kNull;
  const auto found = slots_.find({tag, AddMinutes(day_, minutes).seconds});
  return found == slots_.end() ? kNull : found->second;
}

const DayAggregates& IntervalDay::Totals(int64_t tag) {
  if (totals_.empty()) ReadTotals();
  const auto known = totals_.find(tag);
  if (known != totals_.end()) return known->second;
  static const DayAggregates kNone;
  return kNone;  // a tag of no item of the page
}

void IntervalDay::ReadTotals() {
  // A page holds 15 items; a faulty layout may hold more, which the engine
  // takes in parts of a size any engine accepts in one statement.
  constexpr size_t kTagsPerStatement = 100;
  const db::Value first(day_), last(AddMinutes(day_, kLastMinute));
  std::vector<int64_t> tags(tags_.begin(), tags_.end());
  // One tag's aggregates; the statement repeats it for each tag of a part.
  const std::string data(col::kData);
  const std::string one_tag = "SELECT ? AS [TAG],SUM(" + data + ") AS [SUMV],AVG(" + data +
                              ") AS [AVEV],MAX(" + data + ") AS [MAXV],MIN(" + data +
                              ") AS [MINV] FROM " + table_ + " WHERE " + col::kDate + " >= ? AND " +
                              col::kDate + " <= ? AND " + col::kTagId + " = ?";
  for (size_t from = 0; from < tags.size(); from += kTagsPerStatement) {
    std::string sql;
    std::vector<db::Value> params;
    for (size_t i = from; i < std::min(tags.size(), from + kTagsPerStatement); ++i) {
      if (!sql.empty()) sql += " UNION ALL ";
      sql += one_tag;
      params.insert(params.end(), {db::Value(tags[i]), first, last, db::Value(tags[i])});
      totals_[tags[i]];  // Null aggregates until the engine's row fills them
    }
    auto rows = data_.OpenRecordset(sql, db::RecordsetType::kSnapshot, params);
    if (rows->RecordCount() != 0) {
      const int tag_field = rows->FieldIndex("TAG");
      const char* names[4] = {"SUMV", "AVEV", "MAXV", "MINV"};
      int fields[4];
      for (int s = 0; s < 4; ++s) fields[s] = rows->FieldIndex(names[s]);
      for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
        DayAggregates& totals = totals_[rows->Field(tag_field).AsInteger()];
        for (int s = 0; s < 4; ++s) totals[s] = rows->Field(fields[s]);
      }
    }
    rows->Close();
  }
}

}  // namespace velmori
