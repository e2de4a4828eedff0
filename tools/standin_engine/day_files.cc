/*
 * Keeps an installation's day files in step with a tag list and fills them with synthetic minute
 * readings. Both public functions build their records through CarriedRecords, which makes one
 * record per tag and copies over the values the old file held under the same encoded name.
 * WriteRawDataFile then writes each file whole.
 */
#include "tools/standin_engine/day_files.h"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

using Values = std::array<double, kRawValueCount>;

// The name field a record of this tag carries in the file.
std::string NameFieldOf(const SignalTag& tag) {
  // Encodes a fresh record and cuts out its name field, so comparisons use the same encoding and
  // padding as the records on disk.
  return EncodeRawRecord(RawRecordContent(tag.name)).substr(0, kRawNameSize);
}

// The records of `file` by name field; the first of two with one name wins.
std::map<std::string, Values> RecordsByName(const fs::path& file) {
  std::map<std::string, Values> records;
  ForEachRawRecord(file, [&records](const RawRecordView& record) {
    records.emplace(std::string(record.NameField()), record.Values());
    return true;
  });
  return records;
}

// Needs as many records as tags, and each record's name field equal to its tag's at the same
// position; the same names in another order count as a change.
bool Matches(const fs::path& file, const std::vector<SignalTag>& tags) {
  if (RawRecordCount(file) != tags.size()) return false;
  size_t i = 0;
  bool same = true;
  ForEachRawRecord(file, [&](const RawRecordView& record) {
    same = record.NameField() == NameFieldOf(tags[i++]);
    return same;
  });
  return same;
}

// The records for `tags`, with the minutes of `file` carried over by name.
std::vector<RawRecordContent> CarriedRecords(const fs::path& file,
                                             const std::vector<SignalTag>& tags) {
  std::error_code ec;
  std::map<std::string, Values> old;
  // A missing file leaves the map empty, so every record keeps the values a new RawRecordContent
  // starts with.
  if (fs::exists(file, ec)) old = RecordsByName(file);
  std::vector<RawRecordContent> records;
  records.reserve(tags.size());
  for (const SignalTag& tag : tags) {
    RawRecordContent record(tag.name);
    auto it = old.find(NameFieldOf(tag));
    if (it != old.end()) record.values = it->second;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

bool EnsureDayFile(const fs::path& file, const std::vector<SignalTag>& tags) {
  std::error_code ec;
  if (fs::exists(file, ec) && Matches(file, tags)) return false;
  WriteRawDataFile(file, CarriedRecords(file, tags));
  return true;
}

void WriteSyntheticMinutes(const fs::path& folder, const std::vector<SignalTag>& tags,
                           DateTime from, DateTime to) {
  // Drops the seconds, so 00:09:30 becomes 00:09.
  from = DateTime{from.seconds - from.seconds % 60};
  to = DateTime{to.seconds - to.seconds % 60};
  for (DateTime day = DateOnly(from); day <= to; day = AddDays(day, 1)) {
    const fs::path file = RawDataFilePath(folder, day);
    std::vector<RawRecordContent> records = CarriedRecords(file, tags);
    // From 23:50 on the 5th to 00:09 on the 6th, the 5th gets minutes 1430 to 1439. The 6th is not
    // before from, so it starts at 0 and ends at 9. last is capped at 1439 on days before the day
    // of to.
    const int first = day < from ? static_cast<int>((from.seconds - day.seconds) / 60) : 0;
    const int last = static_cast<int>(std::min<int64_t>((to.seconds - day.seconds) / 60, 1439));
    for (size_t t = 0; t < tags.size(); ++t) {
      for (int i = first; i <= last; ++i) {
        records[t].values[i] = SignalValue(tags[t], AddMinutes(day, i));
      }
    }
    WriteRawDataFile(file, records);
  }
}

}  // namespace velmori
