#include "settings/day_file_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"

namespace velmori {
namespace {

// A record by name with a few minutes set.
struct Record {
  std::string name;
  std::map<int, double> minutes;
};

std::string FileOf(const std::vector<Record>& records) {
  std::string file;
  for (const Record& r : records) {
    RawRecordContent content(r.name);
    for (const auto& [m, v] : r.minutes) content.values[m] = v;
    file += EncodeRawRecord(content);
  }
  return file;
}

// The records of a laid-out file: name field up to its first blank, and
// the minutes that hold a value.
std::vector<Record> RecordsOf(const std::string& file) {
  EXPECT_EQ(file.size() % kRawRecordSize, 0u);
  std::vector<Record> records;
  for (size_t at = 0; at + kRawRecordSize <= file.size(); at += kRawRecordSize) {
    const RawRecordView view(file.data() + at);
    Record r{std::string(MatchingName(view.NameField())), {}};
    for (int m = 0; m < static_cast<int>(kRawValueCount); ++m) {
      if (view.Value(m) != kMissingValue) r.minutes[m] = view.Value(m);
    }
    records.push_back(r);
  }
  return records;
}

bool operator==(const Record& a, const Record& b) {
  return a.name == b.name && a.minutes == b.minutes;
}
void PrintTo(const Record& r, std::ostream* os) {
  *os << r.name << "{";
  for (const auto& [m, v] : r.minutes) *os << m << ":" << v << " ";
  *os << "}";
}

TEST(DayFileLayoutTest, CarriesMinutesOverByName) {
  const struct {
    const char* what;
    std::vector<Record> old;
    std::vector<std::string> tags;
    std::vector<Record> expected;
  } cases[] = {
      {"no old file", {}, {"A", "B"}, {{"A", {}}, {"B", {}}}},
      {"a tag added in the middle",
       {{"A", {{0, 1}, {600, 2}}}, {"C", {{1439, 3}}}},
       {"A", "B", "C"},
       {{"A", {{0, 1}, {600, 2}}}, {"B", {}}, {"C", {{1439, 3}}}}},
      {"a tag deleted: the records behind it move up",
       {{"A", {{5, 1}}}, {"B", {{5, 2}}}, {"C", {{5, 3}}}},
       {"A", "C"},
       {{"A", {{5, 1}}}, {"C", {{5, 3}}}}},
      {"two tags of one name both get its values",
       {{"X", {{7, 70}}}},
       {"X", "X"},
       {{"X", {{7, 70}}}, {"X", {{7, 70}}}}},
      {"two old records of one name: the later one wins where it has a value",
       {{"A", {{5, 1}, {6, 1}}}, {"A", {{5, 2}}}},
       {"A"},
       {{"A", {{5, 2}, {6, 1}}}}},
      {"0 is a value; only exactly -999 is missing",
       {{"A", {{1, 0}, {2, -999.0000001}, {3, kMissingValue}}}},
       {"A"},
       {{"A", {{1, 0}, {2, -999.0000001}}}}},
      {"names are matched up to their first blank, case by case",
       {{"AB C", {{9, 1}}}, {"ab", {{9, 2}}}, {"D", {{9, 4}}}},
       {"AB", "AB X", "Ab"},
       {{"AB", {{9, 1}}}, {"AB", {{9, 1}}}, {"Ab", {}}}},
      {"the value after the day's last minute is not carried",
       {{"A", {{1439, 5}, {1440, 6}}}},
       {"A"},
       {{"A", {{1439, 5}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int reads = 0;
    const std::string file = LayOutDayFile(c.tags, FileOf(c.old), [&] { ++reads; });
    EXPECT_EQ(RecordsOf(file), c.expected);
    EXPECT_EQ(reads, static_cast<int>(c.old.size()));  // once before each old record
  }
}

// New records are named as the engine names them: code page 932, padded
// with blanks, and the tag order is the caller's.
TEST(DayFileLayoutTest, NewRecordsAreTheEnginesRecords) {
  const std::vector<std::string> tags = {"電力量", "B"};
  const std::string file = LayOutDayFile(tags, {});
  ASSERT_EQ(file.size(), 2 * kRawRecordSize);
  EXPECT_EQ(file.substr(0, kRawRecordSize), EncodeRawRecord(RawRecordContent("電力量")));
  EXPECT_EQ(file.substr(kRawRecordSize), EncodeRawRecord(RawRecordContent("B")));
}

// A name that fills the whole field has no blank: it is matched by all of
// it. A part of a record at the end of the old file is not read.
TEST(DayFileLayoutTest, AFullNameFieldAndACutRecord) {
  const std::string long_name(kRawNameSize, 'L');
  std::string old = FileOf({{long_name, {{3, 33}}}, {"A", {{3, 1}}}});
  old += FileOf({{"B", {{3, 2}}}}).substr(0, kRawRecordSize / 2);
  int reads = 0;
  const std::string file =
      LayOutDayFile(std::vector<std::string>{long_name, "A", "B"}, old, [&] { ++reads; });
  EXPECT_EQ(reads, 2);
  const std::vector<Record> records = RecordsOf(file);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].minutes, (std::map<int, double>{{3, 33}}));
  EXPECT_EQ(records[1].minutes, (std::map<int, double>{{3, 1}}));
  EXPECT_TRUE(records[2].minutes.empty());
}

}  // namespace
}  // namespace velmori
