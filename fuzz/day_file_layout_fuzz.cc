// The re-layout of a day file after tags changed. Input: a first line of
// tag names (UTF-8) separated by tabs, then the bytes of the old day file.
//
// The new file is held to its definition, worked out the slow way: one
// record per tag in the given order, named as the engine names it, each
// minute the value of the last whole old record with the same matching
// name that has one there, every other value missing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "fuzz/fuzz_support.h"
#include "settings/day_file_layout.h"

namespace velmori::fuzz {
namespace {

constexpr size_t kMinutesOfDay = 1440;
// Enough tags for every case of sharing and order; the check is quadratic.
constexpr size_t kMaxTags = 64;

std::vector<std::string> TagNames(std::string_view line) {
  std::vector<std::string> names;
  size_t start = 0;
  while (names.size() < kMaxTags) {
    const size_t tab = line.find('\t', start);
    names.emplace_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return names;
}

std::string_view ValueAt(std::string_view record, size_t index) {
  return record.substr(kRawNameSize + index * sizeof(double), sizeof(double));
}

void Run(std::string_view input) {
  const TwoTexts parts = SplitAtFirstLine(input);
  const std::vector<std::string> names = TagNames(parts.first);
  const std::string_view old_file = parts.second;

  // Every name is taken: one that code page 932 cannot hold is written
  // with '?' as the engine would, never refused.
  size_t reads = 0;
  const std::string file = LayOutDayFile(names, old_file, [&] { ++reads; });

  const size_t old_records = old_file.size() / kRawRecordSize;
  std::vector<std::string_view> old_keys;
  for (size_t r = 0; r < old_records; ++r) {
    old_keys.push_back(MatchingName(old_file.substr(r * kRawRecordSize, kRawNameSize)));
  }
  Require(reads == old_records, "not called once before each whole old record");
  Require(file.size() == names.size() * kRawRecordSize, "not one record per tag");

  std::string missing(sizeof(double), '\0');
  std::memcpy(missing.data(), &kMissingValue, sizeof kMissingValue);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view record =
        std::string_view(file).substr(i * kRawRecordSize, kRawRecordSize);
    const std::string fresh = EncodeRawRecord(RawRecordContent(names[i]));
    Require(record.substr(0, kRawNameSize) == std::string_view(fresh).substr(0, kRawNameSize),
            "name field not as the engine writes it");
    const std::string_view key = MatchingName(record.substr(0, kRawNameSize));
    Require(ValueAt(record, kMinutesOfDay) == missing, "the value after the last minute was set");
    for (size_t m = 0; m < kMinutesOfDay; ++m) {
      std::string_view expected = missing;
      for (size_t r = old_records; r-- > 0;) {
        if (old_keys[r] != key) continue;
        const std::string_view old = old_file.substr(r * kRawRecordSize, kRawRecordSize);
        if (ValueAt(old, m) == missing) continue;
        expected = ValueAt(old, m);
        break;
      }
      Require(ValueAt(record, m) == expected, "a minute not carried over as defined");
    }
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
