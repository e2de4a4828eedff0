/*
 * Checks the day files by reading them back with the raw data reader. A range across midnight must
 * land in both days, and a later range must leave earlier minutes alone. A changed tag list must
 * remake the file, carrying values by name. Each test works in a fresh temporary installation.
 */
#include "tools/standin_engine/day_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "platform/base/cp932.h"
#include "testsupport/temp_install.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// Three tags of different kinds; the last has a non-ASCII name, so the name field goes through
// CP932.
const std::vector<SignalTag> kTags = {
    {.name = "FLOW_01", .min = 0, .max = 100},
    {.name = "KWH_01", .tag_kind = 1, .collection_kind = 0, .max = 5000, .pulse_max = 99999},
    {.name = "受水槽水位", .tag_kind = 9, .collection_kind = 0, .max = 5},
};

// Copies every record in file order; the callback returns true so that the walk covers them all.
std::vector<RawRecord> Records(const fs::path& file) {
  std::vector<RawRecord> records;
  ForEachRawRecord(file, [&records](const RawRecordView& r) {
    records.emplace_back(r);
    return true;
  });
  return records;
}

std::string NameOf(const RawRecord& r) {
  std::string_view field = r.view().NameField();
  // Strips the name field's padding spaces before decoding. An all-blank field gives npos + 1,
  // which is 0, and so an empty name.
  return Cp932ToUtf8(field.substr(0, field.find_last_not_of(' ') + 1));
}

class DayFilesTest : public ::testing::Test {
 protected:
  fs::path File(int day) const {
    return RawDataFilePath(install_.folder(), MakeDateTime(2024, 1, day));
  }
  test::TempInstall install_;
};

TEST_F(DayFilesTest, MinutesAcrossMidnightGoIntoTheirDaysInTheEnginesFormat) {
  const DateTime from = MakeDateTime(2024, 1, 5, 23, 50);
  const DateTime to = MakeDateTime(2024, 1, 6, 0, 9, 30);
  WriteSyntheticMinutes(install_.folder(), kTags, from, to);

  for (int day : {5, 6}) {
    SCOPED_TRACE(day);
    ASSERT_EQ(fs::file_size(File(day)), kTags.size() * kRawRecordSize);
    const std::vector<RawRecord> records = Records(File(day));
    for (size_t t = 0; t < kTags.size(); ++t) {
      EXPECT_EQ(NameOf(records[t]), kTags[t].name);
      const RawRecordView r = records[t].view();
      for (int i = 0; i < 1441; ++i) {
        const DateTime minute = AddMinutes(MakeDateTime(2024, 1, day), i);
        // Index 1440 lies past the day's minutes and must stay missing. The upper bound is the
        // untrimmed 00:09:30, so 00:09 is written and 00:10 is not.
        const bool in_range = i < 1440 && minute >= from && minute <= to;
        EXPECT_EQ(r.Value(i), in_range ? SignalValue(kTags[t], minute) : kMissingValue)
            << kTags[t].name << " minute " << i;
      }
    }
  }
}

TEST_F(DayFilesTest, ALaterRangeKeepsTheMinutesWrittenBefore) {
  WriteSyntheticMinutes(install_.folder(), kTags, MakeDateTime(2024, 1, 5),
                        MakeDateTime(2024, 1, 5, 10, 0));
  WriteSyntheticMinutes(install_.folder(), kTags, MakeDateTime(2024, 1, 5, 10, 1),
                        MakeDateTime(2024, 1, 5, 11, 0));
  const std::vector<RawRecord> records = Records(File(5));
  const RawRecordView flow = records[0].view();
  // 0 and 600 come from the first call, 601 and 660 from the second; 661 was never written.
  for (int i : {0, 600, 601, 660}) {
    EXPECT_EQ(flow.Value(i), SignalValue(kTags[0], AddMinutes(MakeDateTime(2024, 1, 5), i))) << i;
  }
  EXPECT_EQ(flow.Value(661), kMissingValue);
}

TEST_F(DayFilesTest, ChangedTagsRemakeTheFileCarryingValuesByName) {
  EXPECT_TRUE(EnsureDayFile(File(5), kTags));
  EXPECT_FALSE(EnsureDayFile(File(5), kTags));
  // Record numbers start at 1, so 3 is the third tag.
  WriteRawValue(File(5), 3, 600, 2.5);  // 受水槽水位 at 10:00

  // A tag added, one deleted.
  const std::vector<SignalTag> changed = {kTags[0], {.name = "A_NEW"}, kTags[2]};
  // KWH_01 is gone and A_NEW is new, so the records no longer match and the file is written again.
  EXPECT_TRUE(EnsureDayFile(File(5), changed));
  const std::vector<RawRecord> records = Records(File(5));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(NameOf(records[1]), "A_NEW");
  // A_NEW had no record under its name, so its minutes start missing.
  EXPECT_EQ(records[1].view().Value(600), kMissingValue);
  EXPECT_EQ(NameOf(records[2]), "受水槽水位");
  EXPECT_EQ(records[2].view().Value(600), 2.5);
}

}  // namespace
}  // namespace velmori
