// A value that shows a double quote, in every kind of CSV file that
// encloses its cells.

#include <gtest/gtest.h>

#include <functional>

#include "autoprint/csv/exporters.h"
#include "autoprint/testing/report_test_plant.h"

namespace velmori {
namespace {

using test::At;
using test::ExportPlant;
using test::Lines;
using V = db::Value;

TEST(EnclosedCellTest, AQuoteInAnEnclosedCellIsDoubled) {
  ExportPlant plant;
  // Inches: the pattern shows a quote behind the number.
  const int64_t tag = plant.AddTag({.name = "IN", .pattern = "0.0\\\""});
  plant.AddDailyItem(1, 1, tag);
  plant.AddPeriodRow("D_DDAT", tag, "2024/1/11", {{"DATA_1", V("12345.6\"")}});
  plant.AddSlot("D_30DAT", tag, "2024/01/11 00:00", V(1234.5));
  plant.WriteRawDay(At("2024/01/11 00:00:00"), {{"IN", {{0, 1234.5}}}});
  plant.run.report.first_row_label = 1;

  struct Case {
    std::string file;
    std::function<void(const std::string&)> write;
    int16_t grouping;
    std::string line_start;  // the first value line up to the item's cell
  };
  const DateTime now = At("2024/01/12 09:00:00");
  auto& run = plant.run;
  const auto daily = [&](const std::string& path) {
    run.report.data_table = "D_DDAT";
    run.report.row_count = 24;
    ExportPeriodCsv(run, path, 1, now);
  };
  const auto half_hour = [&](const std::string& path) {
    run.report.data_table = "D_30DAT";
    ExportHalfHourCsv(run, path, 1, now);
  };
  const auto raw = [&](const std::string& path) { ExportRawFiveMinuteCsv(run, path, 1, now); };
  const Case cases[] = {
      // Cells that are not enclosed stay as they are.
      {"daily", daily, 0, "01:00,12345.6\","},
      {"daily", daily, 1, "01:00,\"12345.6\"\"\","},
      {"half hour", half_hour, 0, "00:00,1234.5\","},
      {"half hour", half_hour, 1, "00:00,\"1,234.5\"\"\","},
      {"raw five minutes", raw, 0, "00:00,1234.5\",,"},
      {"raw five minutes", raw, 1, "\"00:00\",\"1234.5\"\"\",\"\","},
  };
  for (const Case& c : cases) {
    run.settings.digit_grouping = c.grouping;
    c.write(plant.CsvPath("q.csv"));
    const auto lines = Lines(plant.CsvBytes("q.csv"));
    ASSERT_GT(lines.size(), 6u) << c.file;
    EXPECT_EQ(lines[6].substr(0, c.line_start.size()), c.line_start)
        << c.file << " grouping " << c.grouping;
  }
  EXPECT_EQ(plant.TodaysLogText(), "");
}

}  // namespace
}  // namespace velmori
