// What the five-minute and weekly files of a page read, on either engine:
// the slots or days of all its items at once. On a server every statement
// is an exchange, so a file that went back to the database for each cell
// shows in their count.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autoprint/csv/exporters.h"
#include "autoprint/testing/report_test_plant.h"
#include "platform/base/cp932.h"
#include "platform/db/db_pg.h"

namespace velmori {
namespace {

using test::At;
using test::ExportPlant;
using test::Lines;
using V = db::Value;
using Strings = std::vector<std::string>;

class PageReadsCsvTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<ExportPlant>(GetParam());
    // The weekly box has nobody to answer it in a test.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  int64_t Item(int column, const std::string& name) {
    const int64_t tag = plant->AddTag({.name = name, .pattern = "0.0"});
    plant->AddDailyItem(1, column, tag);
    return tag;
  }

  // The lines of the file `write` makes, in a run of its own unless told to
  // go on with the last one, and on a server the exchanges it took.
  Strings Write(const std::function<void()>& write, const std::string& name, int64_t* round_trips,
                bool new_run = true) {
    if (new_run) plant->NewRun();
    const int64_t before = db::ServerRoundTrips();
    write();
    *round_trips = db::ServerRoundTrips() - before;
    return Lines(plant->CsvBytes(name));
  }

  std::unique_ptr<ExportPlant> plant;
};

// A tag in two columns, a Null slot, a slot without a row, and the slots
// of the days either side, which belong to no line and no summary. The
// second column of the tag costs no exchange: a read per cell would take
// 288 more.
TEST_P(PageReadsCsvTest, FiveMinuteFileReadsAPageOnce) {
  plant->run.report.data_table = "D_5DAT";
  plant->run.report.row_count = 288;
  const int64_t t = Item(1, "T");
  const int64_t u = Item(2, "U");
  plant->AddSlot("D_5DAT", t, "2024/01/04 23:55", V(9.0));
  plant->AddSlot("D_5DAT", t, "2024/01/05 00:00", V(1.0));
  plant->AddSlot("D_5DAT", t, "2024/01/05 00:05", V());
  plant->AddSlot("D_5DAT", t, "2024/01/05 13:35", V(2.5));
  plant->AddSlot("D_5DAT", t, "2024/01/05 23:55", V(3.0));
  plant->AddSlot("D_5DAT", t, "2024/01/06 00:00", V(4.0));
  plant->AddSlot("D_5DAT", u, "2024/01/05 12:00", V(5.0));
  const std::string name = "5Min_24010501.csv";
  const auto write = [&] {
    ExportFiveMinuteCsv(plant->run, plant->CsvPath(name), 1, At("2024/01/06 10:00:00"));
  };
  int64_t trips = 0;
  Write(write, name, &trips);  // the statements prepared once
  Write(write, name, &trips);

  plant->AddDailyItem(1, 3, t);
  int64_t more_trips = 0;
  const Strings lines = Write(write, name, &more_trips);
  ASSERT_EQ(lines.size(), 6u + 288u + 4u);
  const std::pair<int, const char*> expected[] = {
      {6, "00:00,1.0,,1.0,"},     {7, "00:05,,,,"},           {8, "00:10,,,,"},
      {150, "12:00,,5.0,,"},      {169, "13:35,2.5,,2.5,"},   {293, "23:55,3.0,,3.0,"},
      {294, "合計,6.5,5.0,6.5,"}, {295, "平均,2.2,5.0,2.2,"}, {296, "最大,3.0,5.0,3.0,"},
      {297, "最小,1.0,5.0,1.0,"}};
  for (const auto& [index, line] : expected) EXPECT_EQ(lines[index], line) << index;
  if (plant->on_server()) {
    EXPECT_GT(trips, 0);
    EXPECT_EQ(more_trips, trips);
  }
  EXPECT_EQ(plant->TodaysLogText(), "");
}

// A tag in two columns; days without a row, with a Null value, and the
// days either side of the week. The second column costs no exchange: a
// read per day would take seven more.
TEST_P(PageReadsCsvTest, WeeklyFileReadsAPageOnce) {
  CurrentReport& r = plant->run.report;
  r.data_table = "D_DDAT";
  r.row_count = 7;
  const int64_t t = Item(1, "T");
  const std::pair<const char*, V> days[] = {{"2024/1/4", V("99.0")},
                                            {"2024/1/5", V("10.0")},
                                            {"2024/1/8", V()},
                                            {"2024/1/11", V("20.0")},
                                            {"2024/1/12", V("99.0")}};
  for (const auto& [day, total] : days) plant->AddPeriodRow("D_DDAT", t, day, {{"TOTAL", total}});
  const std::string name = "Week_24011101.csv";
  const auto write = [&] {
    ExportWeeklyCsv(plant->run, plant->CsvPath(name), 1, At("2024/01/12 09:00:00"));
  };
  int64_t trips = 0;
  Write(write, name, &trips);  // the statements prepared once
  Write(write, name, &trips);

  plant->AddDailyItem(1, 2, t);
  int64_t more_trips = 0;
  const Strings lines = Write(write, name, &more_trips);
  ASSERT_EQ(lines.size(), 2u + 7u + 8u);
  // Label, the two columns of the tag, the thirteen empty ones.
  const std::string empty(13, ',');
  EXPECT_EQ(lines[6], "5(金),10.0,10.0," + empty);
  EXPECT_EQ(lines[7], "6(土),,," + empty);
  EXPECT_EQ(lines[9], "8(月),,," + empty);
  EXPECT_EQ(lines[12], "11(木),20.0,20.0," + empty);
  EXPECT_EQ(lines[13], "合計,30.0,30.0," + empty);
  EXPECT_EQ(lines[15], "最大,20.0,20.0," + empty);
  if (plant->on_server()) {
    EXPECT_GT(trips, 0);
    EXPECT_EQ(more_trips, trips);
  }
  EXPECT_EQ(plant->TodaysLogText(), "");
}

// The files of a page in one run read its title and items once, so they
// show one layout: an item added while the run lasts shows from the next
// run on. On a server the later file costs only the day's values.
TEST_P(PageReadsCsvTest, TheFilesOfAPageInOneRunReadItsLayoutOnce) {
  plant->run.report.data_table = "D_30DAT";
  const int64_t t = Item(1, "T");
  plant->AddSlot("D_30DAT", t, "2024/01/05 12:00", V(1.0));
  const std::string name = "30Min_24010501.csv";
  const auto write = [&] {
    ExportHalfHourCsv(plant->run, plant->CsvPath(name), 1, At("2024/01/06 10:00:00"));
  };
  int64_t first = 0, again = 0, next_run = 0;
  Write(write, name, &first);
  Item(2, "U");
  const Strings in_the_run = Write(write, name, &again, /*new_run=*/false);
  const Strings in_the_next = Write(write, name, &next_run);
  ASSERT_GT(in_the_run.size(), 30u);
  EXPECT_EQ(in_the_run[30], "12:00,1.0,");
  EXPECT_EQ(in_the_next[30], "12:00,1.0,,");
  if (plant->on_server()) {
    EXPECT_EQ(again, 2);  // the day's slots, and its totals
    EXPECT_GT(next_run, again);
  }
  EXPECT_EQ(plant->TodaysLogText(), "");
}

// A faulty layout with more items than one statement of totals takes:
// every item's totals still come, each its own, a tag without a slot's
// value empty.
TEST_P(PageReadsCsvTest, APageOfMoreThanAHundredTagsGetsEveryTotal) {
  plant->run.report.data_table = "D_30DAT";
  constexpr int kTags = 130;
  std::string sums = "合計";
  for (int i = 1; i <= kTags; ++i) {
    const int64_t tag = Item(i, "T" + std::to_string(i));
    if (i % 3 != 0) {
      plant->AddSlot("D_30DAT", tag, "2024/01/05 12:00", V(i * 1.0));
      plant->AddSlot("D_30DAT", tag, "2024/01/05 12:30", V(0.5));
    }
    sums += i % 3 != 0 ? "," + std::to_string(i) + ".5" : ",";
  }
  const std::string name = "30Min_24010501.csv";
  int64_t trips = 0;
  const Strings lines = Write(
      [&] { ExportHalfHourCsv(plant->run, plant->CsvPath(name), 1, At("2024/01/06 10:00:00")); },
      name, &trips);
  ASSERT_EQ(lines.size(), 6u + 48u + 4u);
  EXPECT_EQ(lines[54], sums + ",");
}

// The daily files of three pages read the day's rows of D_DDAT once for
// the run, each page its own tags' rows; the next day's files read that
// day once more.
TEST_P(PageReadsCsvTest, PeriodFilesOfEveryPageShareOneReadOfTheirDay) {
  CurrentReport& r = plant->run.report;
  r.kind = ReportKind::kDaily;
  r.data_table = "D_DDAT";
  r.row_count = 24;
  r.first_row_label = 1;
  for (int page = 1; page <= 3; ++page) {
    const int64_t tag = plant->AddTag({.name = "T" + std::to_string(page), .pattern = "0"});
    plant->AddDailyItem(page, 1, tag);
    for (const char* day : {"2024/1/5", "2024/1/6"}) {
      const std::string value = std::to_string(page) + (day[7] == '5' ? "0" : "1");
      plant->AddPeriodRow("D_DDAT", tag, day, {{"DATA_1", V(value)}, {"TOTAL", V(value)}});
    }
  }
  plant->NewRun();
  // On a server, the exchanges of the pages after the first.
  int64_t later_pages_trips = 0;
  const auto first_lines = [&](const char* now, const char* day) {
    Strings firsts;
    for (int16_t page = 1; page <= 3; ++page) {
      const std::string name = std::string(day) + "0" + std::to_string(page) + ".csv";
      const int64_t before = db::ServerRoundTrips();
      ExportPeriodCsv(plant->run, plant->CsvPath(name), page, At(now));
      if (page > 1) later_pages_trips += db::ServerRoundTrips() - before;
      const Strings lines = Lines(plant->CsvBytes(name));
      firsts.push_back(lines.size() > 6 ? lines[6] : "");
    }
    return firsts;
  };
  EXPECT_EQ(first_lines("2024/01/06 09:00:00", "240105"),
            (Strings{"01:00,10,", "01:00,20,", "01:00,30,"}));
  EXPECT_EQ(plant->run.period_reads, (std::map<std::string, int>{{"D_DDAT", 1}}));
  // Each its own items and title only: no read of the day's rows.
  if (plant->on_server()) {
    EXPECT_EQ(later_pages_trips, 2 * 2);
  }
  EXPECT_EQ(first_lines("2024/01/07 09:00:00", "240106"),
            (Strings{"01:00,11,", "01:00,21,", "01:00,31,"}));
  EXPECT_EQ(plant->run.period_reads, (std::map<std::string, int>{{"D_DDAT", 2}}));
  EXPECT_EQ(plant->TodaysLogText(), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, PageReadsCsvTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
