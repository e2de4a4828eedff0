// The five-minute CSV file taken from the raw minute files.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "autoprint/csv/exporters.h"
#include "autoprint/csv/raw_slot.h"
#include "autoprint/testing/report_test_plant.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/tags/tag_fields.h"

namespace velmori {
namespace {

using test::At;
using test::Expected;
using test::ExportPlant;
using test::Lines;
using test::TagSpec;

// The export reads the raw file of the day before kRun's date, and a counter's first slot reads
// the file two days before it, so kYesterday and kDayBefore name the files those two reads open.
const DateTime kRun = At("2024/01/12 09:00:00");
const DateTime kYesterday = At("2024/01/11 00:00:00");
const DateTime kDayBefore = At("2024/01/10 00:00:00");
constexpr double kMissing = kMissingValue;

// Keys are minutes of the day; the export reads slot l at minute l * 5, so keys 0, 5 and 1435 fill
// the slots 00:00, 00:05 and 23:55.
RawRecordContent Record(const std::string& name, const std::map<int, double>& values) {
  RawRecordContent r(name);
  for (auto [index, value] : values) r.values[index] = value;
  return r;
}

class RawFiveMinuteCsvTest : public ::testing::Test {
 protected:
  // Starts from a monthly report's fields so the tests can see that the export sets row_count and
  // page_query for the daily layout and leaves data_table as it was.
  RawFiveMinuteCsvTest() {
    CurrentReport& r = plant.run.report;
    r.row_count = 48;
    r.data_table = "D_30DAT";
    r.page_query = "月報情報ページ単位抽出";
    r.period_title = "2024年 1月 11日 木曜日";
  }

  // The day's raw file: the records in order, then `tail` (a cut record).
  void WriteRaw(DateTime day, const std::vector<RawRecordContent>& records,
                const std::string& tail = "") {
    const auto path = RawDataFilePath(plant.folder(), day);
    // The folder is created first because the ofstream below opens no file in a folder that is
    // missing.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records) out << EncodeRawRecord(r);
    out << tail;
  }

  ExportPlant plant;
};

TEST_F(RawFiveMinuteCsvTest, FileFromTheRawRecordsWithGroupingOffAndOn) {
  plant.AddHeading("大項目情報", "大項目NO", 2, "計量");
  plant.AddHeading("M_UNIT", "単位NO", 2, "m3");
  plant.SetTitle("日報ページタイトル", 1, "生データ");
  const int64_t cnt = plant.AddTagWithHeadings(
      {.name = "CNT", .kind = kPulseTag, .pattern = "0.0", .factor = 0.5, .pulse_max = 1000}, 2, 1,
      1, 2);
  const int64_t tmp = plant.AddTag({.name = "TMP", .pattern = "0.00"});
  const int64_t run_time = plant.AddTag({.name = "RUNT", .kind = kRunTimeTag, .pattern = "0"});
  const int64_t roll = plant.AddTag(
      {.name = "ROLL", .kind = kPulseTag, .pattern = "0", .factor = 1, .pulse_max = 1000});
  plant.AddDailyItem(1, 1, cnt);
  plant.AddDailyItem(1, 2, tmp);
  plant.AddDailyItem(1, 4, run_time);
  plant.AddDailyItem(1, 5, roll);

  // A record cut short at the end of the file is no record.
  const std::string cut = EncodeRawRecord(Record("TMP", {{0, 99}, {25, 5}})).substr(0, 8000);
  // Worked slots: CNT at 00:00 reads 100 after the day before's 90, giving (100 - 90) * 0.5 = 5,
  // and at 00:05 (130 - 100) * 0.5 = 15; ROLL at 00:00 finds no reading the day before and shows
  // 0, and at 00:10 reads 5 after 990, a roll-over giving (1000 - 990 + 5) * 1 = 15; the later "
  // TMP" record sets 00:00 to 2.25 and 00:20 to 3 but leaves 00:15 at 4, while " tmp " matches
  // nothing.
  WriteRaw(kYesterday,
           {Record("CNT", {{0, 100}, {5, 130}, {15, 140}, {1435, 200}}),
            Record("TMP", {{0, 1.5}, {5, kMissing}, {10, -999.5}, {15, 4}}),
            Record(" tmp ", {{0, 7}}),  // upper and lower case differ
            Record("  TMP", {{0, 2.25}, {20, 3}}), Record("RUNT", {{0, 125}, {5, 60.4}}),
            Record("ROLL", {{0, 5}, {5, 990}, {10, 5}})},
           cut);
  // The last reading of the tag at 23:55 of the day before wins.
  WriteRaw(kDayBefore,
           {Record("CNT", {{1435, 80}}), Record("CNT", {{1435, 90}}), Record("CNT", {{1430, 70}})});

  // Both runs write the same file name, so each comparison sees only its own run's output.
  for (int16_t grouping : {0, 1}) {
    plant.run.settings.digit_grouping = grouping;
    ExportRawFiveMinuteCsv(plant.run, plant.CsvPath("F_24011101.csv"), 1, kRun);
    EXPECT_EQ(plant.CsvBytes("F_24011101.csv"),
              Expected("raw_five_minute_grouping" + std::to_string(grouping) + ".csv"));
  }
  EXPECT_EQ(plant.run.report.row_count, 288);
  EXPECT_EQ(plant.run.report.page_query, "日報情報ページ単位抽出");
  EXPECT_EQ(plant.run.report.data_table, "D_30DAT");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(RawFiveMinuteCsvTest, NoRawFileOfYesterdayMeansNoFileAndNoChange) {
  plant.AddDailyItem(1, 1, plant.AddTag({.name = "A"}));
  WriteRaw(kDayBefore, {Record("A", {{0, 1}})});
  // Only the day before's file exists, so the export returns at the file check: the report fields
  // keep the fixture's values and nothing is logged.
  ExportRawFiveMinuteCsv(plant.run, plant.CsvPath("F_24011101.csv"), 1, kRun);
  EXPECT_EQ(plant.CsvFolderNames(), std::vector<std::string>{});
  EXPECT_EQ(plant.run.report.row_count, 48);
  EXPECT_EQ(plant.run.report.page_query, "月報情報ページ単位抽出");
  EXPECT_EQ(plant.TodaysLogText(), "");
}

TEST_F(RawFiveMinuteCsvTest, AnEmptyRawFileOrAPageWithoutItemsGivesLabelsOnly) {
  plant.AddDailyItem(1, 3, plant.AddTag({.name = "A"}));
  WriteRaw(kYesterday, {});
  for (int16_t page : {1, 2}) {
    ExportRawFiveMinuteCsv(plant.run, plant.CsvPath("F.csv"), page, kRun);
    const auto lines = Lines(plant.CsvBytes("F.csv"));
    ASSERT_EQ(lines.size(), 294u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[5], "時:分,,,,,,,,,,,,,,,,");
    EXPECT_EQ(lines[6], "00:00,,,,,,,,,,,,,,,,");
    EXPECT_EQ(lines[293], "23:55,,,,,,,,,,,,,,,,");
  }
}

TEST_F(RawFiveMinuteCsvTest, AFailedFillWritesNoFileAndIsLogged) {
  const int64_t a = plant.AddTag({.name = "A", .kind = 1});
  plant.AddDailyItem(1, 1, a);
  // A counter without its rollover value cannot be read.
  plant.master().Execute("UPDATE M_TAG SET パルスMAX = NULL WHERE TAG_ID = ?", {a});
  WriteRaw(kYesterday, {Record("A", {{0, 1}})});
  plant.Write("csv/F_24011101.csv", "earlier\r\n");
  // Reading the counter's null パルスMAX fails inside the fill, so the sheet is never set and
  // WriteGridCsv is not called: the earlier file stays, ContainFailure logs two lines and sets
  // output_failed.
  ExportRawFiveMinuteCsv(plant.run, plant.CsvPath("F_24011101.csv"), 1, kRun);
  EXPECT_EQ(plant.CsvBytes("F_24011101.csv"), "earlier\r\n");
  EXPECT_EQ(plant.CsvFolderNames(), std::vector<std::string>{"F_24011101.csv"});
  const auto log = Lines(Utf8ToCp932(plant.TodaysLogText()));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("    5分データCSVファイル作成エラー   Value:   Index:999"),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("ｴﾗｰ番号  13"), std::string::npos) << log[1];
  EXPECT_TRUE(plant.run.output_failed);
}

TEST(RawSlotValueTest, CountersShowTheirIncrease) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    bool counter;
    double current, previous, pulse_max, factor, value;
  };
  // An infinite reading makes the increase infinite, which becomes 0; a missing previous reading
  // gives 0 for a counter, while a non-counter returns its reading unchanged.
  const Case cases[] = {
      {false, 12.5, 3, 1000, 2, 12.5},  // not a counter: the reading
      {false, -999.5, kMissing, 0, 0, -999.5},
      {true, 130, 100, 1000, 0.5, 15},      // difference times the factor
      {true, 100, 100, 1000, 0.5, 0},       // equal readings
      {true, 5, 990, 1000, 1, 15},          // roll-over
      {true, 130, kMissing, 1000, 0.5, 0},  // no previous reading
      {true, inf, 100, 1000, 1, 0},         // no number: counts as 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RawSlotValue(c.counter, c.current, c.previous, c.pulse_max, c.factor), c.value)
        << c.current << " after " << c.previous;
  }
}

TEST_F(RawFiveMinuteCsvTest, PreviousDayValueIsMissingWithoutAReading) {
  EXPECT_EQ(RawDataGetPrevDayValue(kRun, 1435, "CNT"), kMissing);  // no file
  // The third CNT record has no 23:55 reading, so 80 stays the last; the name argument is trimmed
  // like the file's names but case still counts, and minute 1440, past 23:55, gives kMissingValue.
  WriteRaw(kDayBefore, {Record("CNT", {{1435, 80}}), Record("OTHER", {{1435, 5}}),
                        Record("CNT", {{1430, 70}})});
  EXPECT_EQ(RawDataGetPrevDayValue(kRun, 1435, " CNT "), 80);
  EXPECT_EQ(RawDataGetPrevDayValue(kRun, 1435, "cnt"), kMissing);
  EXPECT_EQ(RawDataGetPrevDayValue(kRun, 1440, "CNT"), kMissing);
}

}  // namespace
}  // namespace velmori
