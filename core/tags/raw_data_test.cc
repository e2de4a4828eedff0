#include "core/tags/raw_data.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags/raw_data_writer.h"
#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "testsupport/crlf_lines.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

// Value of minute i in a ramp record: distinct and never 0, so the sum,
// maximum and minimum of a window tell exactly which minutes it covered.
double RampValue(double base, int i) { return base + i + 1; }

RawRecordContent Ramp(const std::string& name, double base) {
  RawRecordContent r(name);
  for (int i = 0; i < 1440; ++i) r.values[i] = RampValue(base, i);
  return r;
}

RawRecordContent Sparse(const std::string& name,
                        std::initializer_list<std::pair<int, double>> set) {
  RawRecordContent r(name);
  for (const auto& [i, v] : set) r.values[i] = v;
  return r;
}

using test::ExpectFailure;
namespace fs = std::filesystem;

class RawDataTest : public ::testing::Test {
 protected:
  static DateTime Today() { return MakeDateTime(2024, 3, 10); }
  static DateTime Yesterday() { return MakeDateTime(2024, 3, 9); }

  void WriteDay(DateTime day, const std::vector<RawRecordContent>& records) {
    WriteRawDataFile(RawDataFilePath(install_.folder(), day), records);
  }
  RawReaderContext Ctx(int hour, int minute, int n, int16_t record = 1) const {
    return RawReaderContext{install_.folder(), MakeDateTime(2024, 3, 10, hour, minute), record, n};
  }
  // Every line written to the error log, whatever its day.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const auto folder = install_.Path("LXLOG");
    if (!std::filesystem::exists(folder)) return lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string text = install_.Read("LXLOG/" + entry.path().filename().string());
      for (const std::string& line : test::CrLfLines(Cp932ToUtf8(text))) lines.push_back(line);
    }
    return lines;
  }

  test::TempInstall install_;
};

TEST_F(RawDataTest, FilePathNamesTheCalendarDay) {
  EXPECT_EQ(RawDataFilePath("/opt/lx", MakeDateTime(2024, 1, 5, 23, 59)),
            std::filesystem::path("/opt/lx/LX_RawData/20240105.dat"));
}

TEST_F(RawDataTest, WindowsByIntervalAndMidnight) {
  WriteDay(Today(), {Ramp("TAG1", 0)});
  WriteDay(Yesterday(), {Ramp("TAG1", 10000)});
  struct Case {
    int n, hour, minute, p;
    bool previous_day;
    int first;  // first minute of the window
  };
  const Case cases[] = {
      {60, 11, 0, 660, false, 600},  {60, 0, 0, 0, true, 1380}, {30, 11, 0, 660, false, 630},
      {30, 10, 30, 630, false, 600}, {30, 0, 0, 0, true, 1410}, {5, 11, 0, 660, false, 655},
      {5, 10, 7, 607, false, 602},   {5, 0, 0, 0, true, 1435},  {5, 23, 59, 1439, false, 1434},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N=" << c.n << " p=" << c.p);
    const RawReaderContext ctx = Ctx(c.hour, c.minute, c.n);
    const double base = c.previous_day ? 10000 : 0;
    const double lo = RampValue(base, c.first);
    const double hi = RampValue(base, c.first + c.n - 1);
    const double sum = (lo + hi) * c.n / 2;
    const auto p = static_cast<int16_t>(c.p);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawSum), sum);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawAverage), sum / c.n);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawMaximum), hi);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawMinimum), lo);
    EXPECT_EQ(RawDataGetCount(ctx, p, "TAG1"), c.n);
  }
}

TEST_F(RawDataTest, StatisticsSkipMissingMinutesButKeepZeros) {
  struct Case {
    const char* what;
    std::vector<double> window;  // minutes 5..9, read at p = 10 with N = 5
    double average, maximum, minimum, sum, count;
  };
  const double m = kMissingValue;
  const Case cases[] = {
      {"mixed", {m, 0, -3, 4, m}, 1.0 / 3, 4, -3, 1, 2},
      {"all negative", {-5, -2, m, -9, m}, -16.0 / 3, -2, -9, -16, 3},
      {"all positive", {7, m, 2, 9, 4}, 5.5, 9, 2, 22, 4},
      {"zeros", {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
      {"all missing", {m, m, m, m, m}, m, m, m, m, 0},
      {"sum of exactly -999", {-1000, 1, m, m, m}, -499.5, 1, -1000, m, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawRecordContent r("TAG1");
    for (int i = 0; i < 5; ++i) r.values[5 + i] = c.window[i];
    r.values[4] = 100;  // just outside the window on either side
    r.values[10] = 100;
    WriteDay(Today(), {r});
    const RawReaderContext ctx = Ctx(0, 10, 5);
    EXPECT_DOUBLE_EQ(RawDataGetStat(ctx, 10, "TAG1", kRawAverage), c.average);
    EXPECT_EQ(RawDataGetStat(ctx, 10, "TAG1", kRawMaximum), c.maximum);
    EXPECT_EQ(RawDataGetStat(ctx, 10, "TAG1", kRawMinimum), c.minimum);
    EXPECT_EQ(RawDataGetStat(ctx, 10, "TAG1", kRawSum), c.sum);
    EXPECT_EQ(RawDataGetCount(ctx, 10, "TAG1"), c.count);
  }
}

TEST_F(RawDataTest, MidnightWindowUsesTheRecordNumberNotTheName) {
  WriteDay(Today(), {Ramp("TAG1", 0)});
  // Yesterday the tags were numbered differently: record 1 is another tag.
  WriteDay(Yesterday(), {Ramp("TAG0", 0), Ramp("TAG1", 0)});
  const RawReaderContext ctx = Ctx(0, 0, 60);
  EXPECT_EQ(RawDataGetStat(ctx, 0, "TAG1", kRawAverage), kMissingValue);
  EXPECT_EQ(RawDataGetCount(ctx, 0, "TAG1"), kMissingValue);
  EXPECT_NE(RawDataGetStat(Ctx(0, 0, 60, 2), 0, "TAG1", kRawAverage), kMissingValue);
}

TEST_F(RawDataTest, InstantFallsBackUpToThreeMinutes) {
  struct Case {
    std::vector<int> present;
    double expected;
  };
  const Case cases[] = {
      {{660, 659}, 1660}, {{659, 658}, 1659},          {{658, 657}, 1658},
      {{657}, 1657},      {{656, 661}, kMissingValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present[0]);
    RawRecordContent r("TAG1");
    for (int i : c.present) r.values[i] = 1000 + i;
    WriteDay(Today(), {r});
    for (int n : {60, 30, 5}) {  // the interval plays no part
      EXPECT_EQ(RawDataGetInstant(Ctx(11, 0, n), 660, "TAG1"), c.expected);
    }
  }
}

TEST_F(RawDataTest, InstantAtMidnightSearchesYesterdayByName) {
  struct Case {
    const char* what;
    std::vector<RawRecordContent> yesterday;
    double expected;
  };
  const Case cases[] = {
      {"23:59", {Ramp("TAG0", 0), Sparse("TAG1", {{1439, 9}, {1438, 8}})}, 9},
      {"23:58", {Sparse("TAG1", {{1438, 8}, {1437, 7}})}, 8},
      {"23:57", {Sparse("TAG1", {{1437, 7}, {1436, 6}})}, 7},
      {"none of the three", {Sparse("TAG1", {{1436, 6}, {1440, 5}})}, kMissingValue},
      {"first matching record wins",
       {Sparse("TAG1", {{1436, 6}}), Sparse("TAG1", {{1439, 9}})},
       kMissingValue},
      {"no record of the tag", {Ramp("TAG0", 0)}, kMissingValue},
  };
  WriteDay(Today(), {Sparse("TAG1", {{1, 1}})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDay(Yesterday(), c.yesterday);
    EXPECT_EQ(RawDataGetInstant(Ctx(0, 0, 60), 0, "TAG1"), c.expected);
  }
  // Minute 0 of today present: yesterday is not looked at.
  WriteDay(Today(), {Sparse("TAG1", {{0, 42}})});
  EXPECT_EQ(RawDataGetInstant(Ctx(0, 0, 60), 0, "TAG1"), 42);
}

TEST_F(RawDataTest, InstantWithTodaysRecordOfAnotherTagConsultsNoOtherFile) {
  WriteDay(Today(), {Ramp("TAG0", 0)});
  // Yesterday's file does not exist; reading it would fail.
  EXPECT_EQ(RawDataGetInstant(Ctx(0, 0, 60), 0, "TAG1"), kMissingValue);
  WriteDay(Today(), {RawRecordContent("TAG1")});
  ExpectFailure(err::kFileNotFound, [&] { RawDataGetInstant(Ctx(0, 0, 60), 0, "TAG1"); });
}

TEST_F(RawDataTest, PreviousCounterReadsForwardFromTheIntervalStart) {
  for (int n : {60, 30, 5}) {
    const int s = 660 - n;
    struct Case {
      std::vector<int> present;
      double expected;
    };
    const Case cases[] = {
        {{s, s + 1, s - 1}, 1000.0 + s}, {{s + 1, s + 2}, 1001.0 + s},
        {{s + 2, s + 3}, 1002.0 + s},    {{s + 3}, 1003.0 + s},
        {{s - 1, s + 4}, kMissingValue},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "N=" << n << " first present " << c.present[0]);
      RawRecordContent r("TAG1");
      for (int i : c.present) r.values[i] = 1000 + i;
      WriteDay(Today(), {r});
      EXPECT_EQ(RawDataGetPrevCounter(Ctx(11, 0, n), 660, "TAG1"), c.expected);
    }
  }
}

TEST_F(RawDataTest, PreviousCounterAtMidnightSearchesYesterdayBackwards) {
  WriteDay(Today(), {RawRecordContent("TAG1")});
  for (int n : {60, 30, 5}) {
    const int s = 1440 - n;
    struct Case {
      std::vector<int> present;
      double expected;
    };
    const Case cases[] = {
        {{s, s - 1, s + 1}, 1000.0 + s},
        {{s - 1, s - 2, s + 1}, 999.0 + s},
        {{s - 2}, 998.0 + s},
        {{s - 3, s + 1}, kMissingValue},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "N=" << n << " first present " << c.present[0]);
      RawRecordContent r("TAG1");
      for (int i : c.present) r.values[i] = 1000 + i;
      // Found by name at record 3 although today's number is 1.
      WriteDay(Yesterday(), {Ramp("TAG0", 0), Ramp("TAG2", 0), r, Ramp("TAG1", 0)});
      EXPECT_EQ(RawDataGetPrevCounter(Ctx(0, 0, n), 0, "TAG1"), c.expected);
    }
  }
  WriteDay(Yesterday(), {Ramp("TAG0", 0)});
  EXPECT_EQ(RawDataGetPrevCounter(Ctx(0, 0, 60), 0, "TAG1"), kMissingValue);
}

TEST_F(RawDataTest, NameTestsInBothForms) {
  struct Case {
    const char* field;
    const char* given;
    bool first_blank;
    bool trimmed;
  };
  const Case
      cases[] =
          {
              {"TAG1", "TAG1", true, true},
              {"TAG1", "  TAG1 ", true, true},  // the given name is trimmed
              {"tag1", "TAG1", false, false},   // case counts
              {"TAG12", "TAG1", false, false},
              {"TAG1 X", "TAG1", true, false},  // only the part before the blank
              {"TAG A", "TAG A", false, true},  // a name with a blank
              {"  TAG1", "TAG1", false, true},
              {"流量１", "流量１", true, true},
              {"", "", true, true},
          };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "|" + c.given);
    std::string field = Utf8ToCp932(c.field);
    field.resize(kRawNameSize, ' ');
    EXPECT_EQ(RawNameMatchesFirstBlank(field, RawNameKey(c.given)), c.first_blank);
    EXPECT_EQ(RawNameMatchesTrimmed(field, RawNameKey(c.given)), c.trimmed);
  }
  ExpectFailure(err::kInvalidProcedureCall,
                [] { RawNameMatchesFirstBlank(std::string(kRawNameSize, 'A'), "A"); });
}

TEST_F(RawDataTest, NameWithABlankIsMissingExceptForThePreviousCounter) {
  WriteDay(Today(), {Ramp("TAG A", 0)});
  const RawReaderContext ctx = Ctx(11, 0, 60);
  EXPECT_EQ(RawDataGetCount(ctx, 660, "TAG A"), kMissingValue);
  EXPECT_EQ(RawDataGetStat(ctx, 660, "TAG A", kRawAverage), kMissingValue);
  EXPECT_EQ(RawDataGetInstant(ctx, 660, "TAG A"), kMissingValue);
  EXPECT_EQ(RawDataGetPrevCounter(ctx, 660, "TAG A"), RampValue(0, 600));
}

TEST_F(RawDataTest, RecordOfAnotherTagOrPastTheEndIsMissing) {
  std::vector<RawRecordContent> records = {Ramp("TAG0", 0), Ramp("流量１", 0)};
  WriteDay(Today(), records);
  // Half a third record, as while the engine is appending one.
  const auto file = RawDataFilePath(install_.folder(), Today());
  std::string bytes = install_.Read("LX_RawData/20240310.dat");
  bytes += EncodeRawRecord(Ramp("TAG2", 0)).substr(0, kRawRecordSize / 2);
  install_.Write("LX_RawData/20240310.dat", bytes);
  EXPECT_EQ(RawRecordCount(file), 2u);

  EXPECT_NE(RawDataGetStat(Ctx(11, 0, 60, 2), 660, "流量１", kRawSum), kMissingValue);
  for (int16_t record : {1, 3, 40}) {
    SCOPED_TRACE(record);
    const RawReaderContext ctx = Ctx(11, 0, 60, record);
    EXPECT_EQ(RawDataGetCount(ctx, 660, "流量１"), kMissingValue);
    EXPECT_EQ(RawDataGetStat(ctx, 660, "流量１", kRawSum), kMissingValue);
    EXPECT_EQ(RawDataGetInstant(ctx, 660, "流量１"), kMissingValue);
    EXPECT_EQ(RawDataGetPrevCounter(ctx, 660, "流量１"), kMissingValue);
    EXPECT_TRUE(RawDataGetValue(ctx, 0, 1, "流量１", "x").missing);
  }
  EXPECT_TRUE(LogLines().empty());
}

// A run keeps its day files open; each read still takes what the file
// holds at that moment.
TEST_F(RawDataTest, FilesKeptOpenForARunAreReadAsTheyAreNow) {
  RawDayFiles files;
  RawReaderContext ctx = Ctx(11, 0, 60, 2);
  ctx.files = &files;
  ExpectFailure(err::kFileNotFound, [&] { RawDataGetStat(ctx, 660, "TAG1", kRawSum); });
  WriteDay(Today(), {Ramp("TAG0", 0), Ramp("TAG1", 0), Ramp("TAG2", 0)});
  const double sum = RawDataGetStat(ctx, 660, "TAG1", kRawSum);  // tried again
  EXPECT_EQ(sum, RawDataGetStat(Ctx(11, 0, 60, 2), 660, "TAG1", kRawSum));

  const auto file = RawDataFilePath(install_.folder(), Today());
  WriteRawValue(file, 2, 600, kMissingValue);
  EXPECT_EQ(RawDataGetStat(ctx, 660, "TAG1", kRawSum), sum - RampValue(0, 600));
  // Cut within the second record's later minutes: its hour is read, but
  // the record is no longer whole.
  std::filesystem::resize_file(file, kRawRecordSize + kRawRecordSize * 3 / 4);
  EXPECT_EQ(RawDataGetStat(ctx, 660, "TAG1", kRawSum), kMissingValue);
  EXPECT_EQ(RawDataGetInstant(ctx, 660, "TAG1"), kMissingValue);
  ctx.record_number = 1;
  EXPECT_EQ(RawDataGetInstant(ctx, 660, "TAG0"), RampValue(0, 660));

  const std::optional<RawRecordPart> part = ReadRawRecordPart(file, 1, 600, 659, &files);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->NameField().substr(0, 5), "TAG0 ");
  EXPECT_EQ(part->Value(659), RampValue(0, 659));
  ExpectFailure(err::kInvalidProcedureCall, [&] { part->Value(660); }, {"660"});
  ExpectFailure(err::kSubscriptOutOfRange, [&] { part->Value(1441); });
}

// Early in the day the name field and the window come in one read, later
// in two; either way a record cut short after its window is not whole.
TEST_F(RawDataTest, RecordCutAfterItsWindowIsMissingEarlyOrLate) {
  const auto file = RawDataFilePath(install_.folder(), Today());
  for (int hour : {1, 2, 11, 23}) {
    SCOPED_TRACE(hour);
    WriteDay(Today(), {Ramp("TAG0", 0), Ramp("TAG1", 0)});
    RawDayFiles files;
    RawReaderContext ctx = Ctx(hour, 0, 60, 2);
    ctx.files = &files;
    const auto p = static_cast<int16_t>(hour * 60);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawMaximum), RampValue(0, p - 1));
    EXPECT_EQ(RawDataGetInstant(ctx, p, "TAG1"), RampValue(0, p));
    EXPECT_EQ(RawDataGetPrevCounter(ctx, p, "TAG1"), RampValue(0, p - 60));
    std::filesystem::resize_file(file, 2 * kRawRecordSize - 1);
    EXPECT_EQ(RawDataGetStat(ctx, p, "TAG1", kRawMaximum), kMissingValue);
    EXPECT_EQ(RawDataGetInstant(ctx, p, "TAG1"), kMissingValue);
    EXPECT_EQ(RawDataGetPrevCounter(ctx, p, "TAG1"), kMissingValue);
    EXPECT_FALSE(ReadRawRecordPart(file, 2, 0, 59, &files));
  }
}

// The files a run holds are found again by their day and folder: today's
// and the previous day's stay apart, a read by path shares them, another
// folder has files of its own, and a held file is not opened anew.
TEST_F(RawDataTest, HeldFilesAreToldApartByDayAndFolder) {
  RawRecordContent today = Ramp("TAG1", 0);
  today.values[0] = kMissingValue;  // the midnight instant looks into yesterday
  WriteDay(Today(), {today});
  WriteDay(Yesterday(), {Ramp("TAG0", 0), Ramp("TAG1", 10000)});
  const test::TempFolder elsewhere;
  WriteRawDataFile(RawDataFilePath(elsewhere.folder(), Today()),
                   std::vector<RawRecordContent>{Ramp("TAG1", 20000)});

  RawDayFiles files;
  RawReaderContext hour = Ctx(11, 0, 60);
  RawReaderContext midnight = Ctx(0, 0, 60, 2);
  RawReaderContext other = Ctx(11, 0, 60);
  hour.files = midnight.files = other.files = &files;
  other.program_folder = elsewhere.folder();
  const auto yesterday = RawDataFilePath(install_.folder(), Yesterday());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(RawDataGetStat(hour, 660, "TAG1", kRawMaximum), RampValue(0, 659));
    EXPECT_EQ(RawDataGetStat(midnight, 0, "TAG1", kRawMaximum), RampValue(10000, 1439));
    EXPECT_EQ(RawDataGetStat(other, 660, "TAG1", kRawMaximum), RampValue(20000, 659));
    midnight.record_number = 1;
    EXPECT_EQ(RawDataGetInstant(midnight, 0, "TAG1"), RampValue(10000, 1439));
    midnight.record_number = 2;
    EXPECT_EQ(ReadRawRecordPart(yesterday, 2, 1439, 1439, &files)->Value(1439),
              RampValue(10000, 1439));
    // A file put in place of a held one is not seen, by day or by path.
    WriteDay(Yesterday(), {Ramp("TAG0", 0), Ramp("TAG1", 30000)});
  }
}

// Bytes this process has read through read calls so far; -1 when the
// system does not tell.
int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The searches by name at midnight of one run read the names of the
// previous day's file once for all tags, and nothing of the records they
// pass: a file of many records of other tags costs the run its name
// fields, not the whole file once per tag.
TEST_F(RawDataTest, MidnightSearchesOfARunReadThePreviousDaysNamesOnce) {
  constexpr int kOthers = 1000;
  constexpr int kTags = 8;
  std::vector<RawRecordContent> yesterday;
  std::vector<RawRecordContent> today;
  for (int i = 0; i < kOthers; ++i) yesterday.emplace_back("OTHER" + std::to_string(i));
  for (int t = 0; t < kTags; ++t) {
    const std::string name = "T" + std::to_string(t);
    yesterday.push_back(Sparse(name, {{1439, 100.0 + t}, {1380, 200.0 + t}}));
    today.emplace_back(name);
  }
  today.emplace_back("NONE");  // no record yesterday
  WriteDay(Yesterday(), yesterday);
  WriteDay(Today(), today);

  const int64_t before = BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "no count of the bytes read";
  RawDayFiles files;
  for (int t = 0; t <= kTags; ++t) {
    RawReaderContext ctx = Ctx(0, 0, 60, static_cast<int16_t>(t + 1));
    ctx.files = &files;
    const std::string name = t < kTags ? "T" + std::to_string(t) : "NONE";
    SCOPED_TRACE(name);
    EXPECT_EQ(RawDataGetInstant(ctx, 0, name), t < kTags ? 100.0 + t : kMissingValue);
    EXPECT_EQ(RawDataGetPrevCounter(ctx, 0, name), t < kTags ? 200.0 + t : kMissingValue);
  }
  const int64_t read = BytesReadSoFar() - before;
  // The names once; each reading a part of today's record and of the one found.
  const size_t names = (kOthers + kTags) * kRawNameSize;
  const size_t readings = 2 * (kTags + 1) * 2 * 3072;
  EXPECT_LT(read, static_cast<int64_t>(names + readings));
}

// No day file holds more records than there can be tags: a search by name
// ends there, so a file far larger, of anything but records, is not read
// to its end.
TEST_F(RawDataTest, ASearchByNameEndsAtTheMostRecordsADayFileHolds) {
  WriteDay(Today(), {RawRecordContent("TAG1")});
  const auto file = RawDataFilePath(install_.folder(), Yesterday());
  const auto record_at = [&](size_t number) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>((number - 1) * kRawRecordSize));
    out << EncodeRawRecord(Sparse("TAG1", {{1380, static_cast<double>(number)}}));
  };
  // Sparse: all but the tag's records are holes, names of zero bytes.
  WriteDay(Yesterday(), {});
  std::filesystem::resize_file(file, (kMaxRawRecords + 10) * kRawRecordSize);
  record_at(kMaxRawRecords + 1);
  const int64_t before = BytesReadSoFar();
  EXPECT_EQ(RawDataGetPrevCounter(Ctx(0, 0, 60), 0, "TAG1"), kMissingValue);
  if (before >= 0) {
    EXPECT_LT(BytesReadSoFar() - before, static_cast<int64_t>((kMaxRawRecords + 8) * kRawNameSize));
  }
  record_at(kMaxRawRecords);
  EXPECT_EQ(RawDataGetPrevCounter(Ctx(0, 0, 60), 0, "TAG1"), kMaxRawRecords);
}

// The searches give what a search of the file as it is gives, whether the
// run holds the file (and what earlier searches read of it) or not.
TEST_F(RawDataTest, SearchesByNameHeldOrNot) {
  const RawRecordContent no_blank(std::string(kRawNameSize, 'X'));
  struct Case {
    const char* what;
    std::vector<RawRecordContent> yesterday;
    double instant;  // kMissingValue, or -1: the search fails
    double counter;
  };
  const Case cases[] = {
      {"the first of two records",
       {Ramp("TAG0", 0), Sparse("TAG1", {{1439, 1}, {1380, 2}}),
        Sparse("TAG1", {{1439, 3}, {1380, 4}})},
       1,
       2},
      {"a name without a blank before it",
       {no_blank, Sparse("TAG1", {{1439, 1}, {1380, 2}})},
       -1,
       2},
      {"a name without a blank after it", {Sparse("TAG1", {{1439, 1}, {1380, 2}}), no_blank}, 1, 2},
      {"only the trimmed name matches",
       {Sparse("  TAG1", {{1439, 1}, {1380, 2}}), Sparse("TAG1", {{1439, 3}, {1380, 4}})},
       3,
       2},
      {"no record of the tag", {Ramp("TAG0", 0), Ramp("TAG2", 0)}, kMissingValue, kMissingValue},
  };
  WriteDay(Today(), {Ramp("TAG0", 0), RawRecordContent("TAG1")});
  const auto read = [](const RawReaderContext& ctx, auto reader) {
    try {
      return reader(ctx, int16_t{0}, "TAG1");
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kInvalidProcedureCall);
      return -1.0;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDay(Yesterday(), c.yesterday);
    RawDayFiles files;
    RawReaderContext held = Ctx(0, 0, 60, 2);
    held.files = &files;
    for (const RawReaderContext& ctx : {Ctx(0, 0, 60, 2), held, held}) {
      EXPECT_EQ(read(ctx, RawDataGetInstant), c.instant);
      EXPECT_EQ(read(ctx, RawDataGetPrevCounter), c.counter);
    }
  }
}

// A held file that changes between the searches of a run is searched as
// it now is: a record added at its end, a record found before that now
// bears another name.
TEST_F(RawDataTest, SearchesByNameSeeTheHeldFileAsItIsNow) {
  WriteDay(Today(), {RawRecordContent("TAG1")});
  WriteDay(Yesterday(), {Ramp("TAG0", 0)});
  RawDayFiles files;
  RawReaderContext ctx = Ctx(0, 0, 60);
  ctx.files = &files;
  EXPECT_EQ(RawDataGetPrevCounter(ctx, 0, "TAG1"), kMissingValue);

  const auto file = RawDataFilePath(install_.folder(), Yesterday());
  const auto write_at = [&](size_t offset, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out << bytes;
  };
  write_at(kRawRecordSize, EncodeRawRecord(Sparse("TAG1", {{1380, 5}})));
  EXPECT_EQ(RawDataGetPrevCounter(ctx, 0, "TAG1"), 5);

  // The names change in place: TAG0 becomes TAG1, the second record another tag.
  write_at(0, EncodeRawRecord(RawRecordContent("TAG1")).substr(0, kRawNameSize));
  write_at(kRawRecordSize, EncodeRawRecord(RawRecordContent("TAG2")).substr(0, kRawNameSize));
  EXPECT_EQ(RawDataGetPrevCounter(ctx, 0, "TAG1"), RampValue(0, 1380));
}

TEST_F(RawDataTest, ReaderFailures) {
  WriteDay(Today(), {Ramp("TAG1", 0), RawRecordContent(std::string(300, 'L'))});
  const int not_found = err::kFileNotFound;
  const int index = err::kSubscriptOutOfRange;
  const int no_blank = err::kInvalidProcedureCall;
  const RawReaderContext other_day{install_.folder(), MakeDateTime(2024, 3, 11, 5), 1, 60};
  struct Case {
    const char* what;
    std::function<double()> read;
    int failure;
  };
  const Case cases[] = {
      {"stat at midnight, no yesterday",
       [&] { return RawDataGetStat(Ctx(0, 0, 60), 0, "TAG1", 1); }, not_found},
      {"count at midnight, no yesterday", [&] { return RawDataGetCount(Ctx(0, 0, 5), 0, "TAG1"); },
       not_found},
      {"instant, no file today", [&] { return RawDataGetInstant(other_day, 300, "TAG1"); },
       not_found},
      {"previous counter, no file today",
       [&] { return RawDataGetPrevCounter(other_day, 300, "TAG1"); }, not_found},
      {"previous counter at midnight, no yesterday",
       [&] { return RawDataGetPrevCounter(Ctx(0, 0, 30), 0, "TAG1"); }, not_found},
      {"window before minute 0 (5)", [&] { return RawDataGetStat(Ctx(0, 3, 5), 3, "TAG1", 4); },
       index},
      {"window before minute 0 (30)", [&] { return RawDataGetCount(Ctx(0, 29, 30), 29, "TAG1"); },
       index},
      {"counter before minute 0", [&] { return RawDataGetPrevCounter(Ctx(0, 4, 5), 4, "TAG1"); },
       index},
      {"name field without a blank", [&] { return RawDataGetStat(Ctx(11, 0, 60, 2), 660, "L", 1); },
       no_blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFailure(c.failure, c.read);
  }
  // A fallback is only touched when needed: at p = 1 it reaches minute -1
  // only after minutes 1 and 0 were missing.
  WriteDay(Today(), {Sparse("TAG1", {{0, 5}})});
  EXPECT_EQ(RawDataGetInstant(Ctx(0, 1, 5), 1, "TAG1"), 5);
  WriteDay(Today(), {RawRecordContent("TAG1")});
  ExpectFailure(index, [&] { RawDataGetInstant(Ctx(0, 1, 5), 1, "TAG1"); });
}

// Something else in the day file's place is a file that is not there, and
// no reader ever waits on it (a FIFO would hold the open for ever). A link
// is not followed, even to a day file: the engine's account could lead it
// to a file only the programs' account may read.
TEST_F(RawDataTest, AnythingButARegularFileIsAMissingFile) {
  const fs::path file = RawDataFilePath(install_.folder(), Today());
  fs::create_directories(file.parent_path());
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0666), 0); }},
      {"folder", [&] { fs::create_directory(file); }},
      {"link to a device", [&] { fs::create_symlink("/dev/zero", file); }},
      {"socket",
       [&] {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, file.c_str());
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    ExpectFailure(err::kFileNotFound, [&] { ReadRawRecord(file, 1); }, {file.string()});
    ExpectFailure(err::kFileNotFound, [&] { RawRecordCount(file); });
    fs::remove(file);
  }

  WriteDay(Yesterday(), {Ramp("TAG1", 0)});
  fs::create_symlink(RawDataFilePath(install_.folder(), Yesterday()), file);
  ExpectFailure(err::kFileNotFound, [&] { RawRecordCount(file); }, {file.string(), "link"});
  ExpectFailure(err::kFileNotFound, [&] { RawDataGetInstant(Ctx(1, 0, 60), 60, "TAG1"); });
}

TEST_F(RawDataTest, GetValueDispatchesByKindOfCollection) {
  RawRecordContent r = Ramp("TAG1", 0);
  r.values[600] = 0;  // a reading for the statistics, a stopped minute for the count
  WriteDay(Today(), {r});
  const double sum = (RampValue(0, 600) + RampValue(0, 659)) * 30 - RampValue(0, 600);
  struct Case {
    int16_t tag_kind, collection_kind;
    double expected;
  };
  const Case cases[] = {
      {0, 0, RampValue(0, 660)},
      {0, 1, sum / 60},
      {0, 2, RampValue(0, 659)},
      {0, 3, 0},
      {0, 4, sum},
      {6, 4, 59},
      {6, 1, sum / 60},
      {1, 9, RampValue(0, 660)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tag_kind << "/" << c.collection_kind);
    // The hourly program reads at the hour, whatever the minute of its slot end.
    const RawValue v = RawDataGetValue(Ctx(11, 30, 60), c.tag_kind, c.collection_kind, "TAG1", "x");
    EXPECT_FALSE(v.missing);
    EXPECT_DOUBLE_EQ(v.value, c.expected);
  }
  // A result of exactly -999 is a missing value.
  WriteDay(Today(), {Sparse("TAG1", {{640, -1000}, {650, 1}})});
  EXPECT_TRUE(RawDataGetValue(Ctx(11, 0, 60), 0, 4, "TAG1", "x").missing);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(RawDataTest, SlotMinuteIndexByInterval) {
  EXPECT_EQ(RawSlotMinuteIndex(Ctx(11, 30, 60)), 660);
  EXPECT_EQ(RawSlotMinuteIndex(Ctx(10, 30, 30)), 630);
  EXPECT_EQ(RawSlotMinuteIndex(Ctx(10, 7, 5)), 607);
  EXPECT_EQ(RawSlotMinuteIndex(Ctx(0, 0, 5)), 0);
  EXPECT_EQ(RawDataGetValueFailureMessage(60), "集計 RawDataGetValueエラー発生");
  EXPECT_EQ(RawDataGetValueFailureMessage(30), "halfcount RawDataGetValueエラー発生");
  EXPECT_EQ(RawDataGetValueFailureMessage(5), "fivecount RawDataGetValueエラー発生");
}

TEST_F(RawDataTest, GetValueLogsOneLinePerFailureAndReportsMissing) {
  for (int16_t kind : {0, 1, 4}) {
    const RawValue v =
        RawDataGetValue(Ctx(11, 0, 60), 6, kind, "TAG1", RawDataGetValueFailureMessage(60));
    EXPECT_TRUE(v.missing);
  }
  WriteDay(Today(), {Ramp("TAG1", 0)});
  EXPECT_TRUE(
      RawDataGetValue(Ctx(0, 3, 5), 0, 1, "TAG1", "fivecount RawDataGetValueエラー発生").missing);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find("    集計 RawDataGetValueエラー発生   Value:   Index:999"),
              std::string::npos)
        << lines[i];
  }
  EXPECT_NE(lines[3].find("fivecount RawDataGetValueエラー発生"), std::string::npos);
}

TEST_F(RawDataTest, ValueByCollectionKindAsksOneReaderAndLogsItsFailure) {
  // Each reader tells which it was: the statistic by its mode.
  int calls = 0;
  const RawKindReaders tell{
      .stat = [&](int mode) { return ++calls, 10.0 + mode; },
      .count = [&] { return ++calls, 20.0; },
      .instant = [&] { return ++calls, 30.0; },
  };
  struct Case {
    int16_t tag_kind, collection_kind;
    double expected;
  };
  const Case cases[] = {
      {0, 1, 11}, {6, 2, 12}, {0, 3, 13}, {0, 4, 14},  {6, 4, 20},
      {6, 1, 11}, {0, 0, 30}, {6, 5, 30}, {0, -1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tag_kind << "/" << c.collection_kind);
    calls = 0;
    const RawValue v = RawValueByCollectionKind(c.tag_kind, c.collection_kind, tell, "x");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(v.missing);
    EXPECT_EQ(v.value, c.expected);
  }
  EXPECT_TRUE(LogLines().empty());

  // A missing reading is a missing value, and no failure.
  const RawKindReaders none{.stat = [](int) { return kMissingValue; },
                            .count = [] { return kMissingValue; },
                            .instant = [] { return kMissingValue; }};
  EXPECT_TRUE(RawValueByCollectionKind(0, 1, none, "x").missing);
  EXPECT_TRUE(LogLines().empty());

  // A reader's Failure is one line of the caller's message; the value is missing.
  const auto fail = []() -> double { throw Failure(err::kFileNotFound, "t", "gone"); };
  const RawKindReaders failing{.stat = [&](int) { return fail(); }, .count = fail, .instant = fail};
  for (int16_t kind : {1, 4, 0}) {
    const RawValue v =
        RawValueByCollectionKind(6, kind, failing, "halfcount RawDataGetValueエラー発生");
    EXPECT_TRUE(v.missing);
    EXPECT_EQ(v.value, kMissingValue);
  }
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("halfcount RawDataGetValueエラー発生   Value:   Index:999"),
              std::string::npos)
        << line;
  }
}

TEST_F(RawDataTest, ScanCrossesReadBlocksAndStopsAtTheFirstMatch) {
  std::vector<RawRecordContent> records;
  for (int i = 0; i < 100; ++i) records.push_back(Ramp("T" + std::to_string(i), i * 10000));
  records[70].values[1380] = -5;
  records.push_back(Sparse("T70", {{1380, 7}}));
  WriteDay(Yesterday(), records);
  WriteDay(Today(), {RawRecordContent("T70"), RawRecordContent("T99")});
  EXPECT_EQ(RawRecordCount(RawDataFilePath(install_.folder(), Yesterday())), 101u);
  EXPECT_EQ(RawDataGetPrevCounter(Ctx(0, 0, 60), 0, "T70"), -5);
  EXPECT_EQ(RawDataGetInstant(Ctx(0, 0, 60, 2), 0, "T99"), RampValue(990000, 1439));

  int visited = 0;
  ForEachRawRecord(RawDataFilePath(install_.folder(), Yesterday()), [&](const RawRecordView& r) {
    ++visited;
    return !RawNameMatchesTrimmed(r.NameField(), "T40");
  });
  EXPECT_EQ(visited, 41);
}

TEST(RawDataWriterTest, RecordLayout) {
  RawRecordContent r("流量１");
  r.values[0] = 1.5;
  r.values[1439] = -2;
  const std::string bytes = EncodeRawRecord(r);
  ASSERT_EQ(bytes.size(), kRawRecordSize);
  const std::string name = Utf8ToCp932("流量１");
  EXPECT_EQ(bytes.substr(0, name.size()), name);
  EXPECT_EQ(bytes.substr(name.size(), kRawNameSize - name.size()),
            std::string(kRawNameSize - name.size(), ' '));
  // -999 as the engine stores it, at index 1.
  EXPECT_EQ(bytes.substr(255 + 8, 8), std::string("\x00\x00\x00\x00\x00\x38\x8F\xC0", 8));
  const RawRecordView view(bytes.data());
  EXPECT_EQ(view.Value(0), 1.5);
  EXPECT_EQ(view.Value(1439), -2);
  EXPECT_EQ(view.Value(1440), kMissingValue);
  ExpectFailure(err::kSubscriptOutOfRange, [&] { view.Value(1441); });
  ExpectFailure(err::kSubscriptOutOfRange, [&] { view.Value(-1); });

  // A long name is cut between characters: 128 double-byte characters
  // leave 127 of them and one blank.
  std::string long_name;
  for (int i = 0; i < 128; ++i) long_name += "流";
  const std::string cut = EncodeRawRecord(RawRecordContent(long_name)).substr(0, kRawNameSize);
  EXPECT_EQ(cut.back(), ' ');
  EXPECT_EQ(Cp932ToUtf8(cut.substr(0, 254)), long_name.substr(0, 127 * 3));
}

TEST_F(RawDataTest, WriteValueInPlace) {
  WriteDay(Today(), {RawRecordContent("A"), RawRecordContent("B")});
  const auto file = RawDataFilePath(install_.folder(), Today());
  WriteRawValue(file, 2, 660, 12.25);
  const std::optional<RawRecord> b = ReadRawRecord(file, 2);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->view().Value(660), 12.25);
  EXPECT_EQ(ReadRawRecord(file, 1)->view().Value(660), kMissingValue);
  ExpectFailure(err::kInvalidProcedureCall, [&] { WriteRawValue(file, 3, 0, 1); });
  ExpectFailure(err::kInvalidProcedureCall, [&] { ReadRawRecord(file, 0); });
  ExpectFailure(err::kFileNotFound, [&] { WriteRawValue(file.string() + "x", 1, 0, 1); });
}

}  // namespace
}  // namespace velmori
