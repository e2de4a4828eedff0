/*
 * Builds a new day file in three steps. It encodes one all-missing record per tag, indexes the new
 * records by matching name, then copies every non-missing minute of each matching old record into
 * them.
 */
#include "settings/day_file_layout.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"

namespace velmori {
namespace {

constexpr size_t kMinutesOfDay = 1440;

const std::array<double, kRawValueCount>& AllMissing() {
  // Built once and reused for every new record.
  static const std::array<double, kRawValueCount> values = [] {
    std::array<double, kRawValueCount> v;
    v.fill(kMissingValue);
    return v;
  }();
  return values;
}

}  // namespace

std::string_view MatchingName(std::string_view name_field) {
  return name_field.substr(0, name_field.find(' '));
}

std::string LayOutDayFile(std::span<const std::string> tag_names, std::string_view old_file,
                          const std::function<void()>& before_each_record) {
  std::string file;
  file.reserve(tag_names.size() * kRawRecordSize);
  for (const std::string& name : tag_names) file += EncodeRawRecord(name, AllMissing());

  // Several tags may share one matching name: each gets the values.
  std::unordered_map<std::string_view, std::vector<size_t>> by_name;
  // Built only after the file is complete: the keys view the file's own bytes, so growing the file
  // afterwards would leave them dangling. Names come from the encoded records, so they are cut as
  // the old records' names are.
  for (size_t i = 0; i < tag_names.size(); ++i) {
    const std::string_view field(file.data() + i * kRawRecordSize, kRawNameSize);
    by_name[MatchingName(field)].push_back(i);
  }

  double missing_value = kMissingValue;
  char missing[sizeof(double)];
  // Missing is compared as raw bytes, so only the exact bit pattern counts as missing.
  std::memcpy(missing, &missing_value, sizeof missing);
  // Whole records only: bytes worth 2.5 records give 2.
  const size_t old_records = old_file.size() / kRawRecordSize;
  for (size_t r = 0; r < old_records; ++r) {
    if (before_each_record) before_each_record();
    const char* old = old_file.data() + r * kRawRecordSize;
    const auto match = by_name.find(MatchingName(std::string_view(old, kRawNameSize)));
    if (match == by_name.end()) continue;
    for (size_t i : match->second) {
      char* record = file.data() + i * kRawRecordSize;
      for (size_t m = 0; m < kMinutesOfDay; ++m) {
        const size_t at = kRawNameSize + m * sizeof(double);
        // Later old records overwrite earlier ones, so the last match in file order wins.
        if (std::memcmp(old + at, missing, sizeof missing) != 0) {
          std::memcpy(record + at, old + at, sizeof(double));
        }
      }
    }
  }
  return file;
}

}  // namespace velmori
