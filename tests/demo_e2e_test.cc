// The demonstration on a short stretch of one day: a new installation
// filled with the demonstration plant, the stand-in engine's minutes,
// the schedule of fivecount, halfcount and 集計 for three hours, and the
// next morning's autoprint. The values on the sheets, in the CSV files and
// in the tables must be the ones the raw minutes give, computed here again
// from the raw data file.

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "testsupport/crlf_lines.h"
#include "testsupport/odbc_test_source.h"
#include "testsupport/processes.h"
#include "testsupport/test_needs.h"
#include "tools/demo_setup/demo_plant.h"
#include "tools/demo_setup/plant_schedule.h"
#include "tools/standin_engine/day_files.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using Words = std::vector<std::string>;

const DateTime kDay = MakeDateTime(2024, 1, 5);

// ---------------------------------------------------------------------------
// The raw minutes, read back from the day file as the engine wrote them.

class RawDay {
 public:
  explicit RawDay(const fs::path& file) {
    ForEachRawRecord(file, [this](const RawRecordView& r) {
      std::string_view name = r.NameField();
      name = name.substr(0, name.find_last_not_of(' ') + 1);
      records_[Cp932ToUtf8(name)] = r.Values();
      return true;
    });
  }

  double At(const std::string& tag, int minute) const { return records_.at(tag)[minute]; }

  // The average of the readings of minutes [from, to).
  double Average(const std::string& tag, int from, int to) const {
    double sum = 0;
    int n = 0;
    for (int i = from; i < to; ++i) {
      if (At(tag, i) == kMissingValue) continue;
      sum += At(tag, i);
      ++n;
    }
    return sum / n;
  }

  // Minutes of [from, to) with a reading other than 0.
  int Running(const std::string& tag, int from, int to) const {
    int n = 0;
    for (int i = from; i < to; ++i) n += At(tag, i) != 0 && At(tag, i) != kMissingValue;
    return n;
  }

  // A counter at minute p: its reading then, or the latest of the three
  // before it; at the start of an interval the first of it and the three
  // after it.
  double CounterAt(const std::string& tag, int p) const {
    for (int i = p; i >= p - 3; --i) {
      if (At(tag, i) != kMissingValue) return At(tag, i);
    }
    return kMissingValue;
  }
  double CounterFrom(const std::string& tag, int p) const {
    for (int i = p; i <= p + 3; ++i) {
      if (At(tag, i) != kMissingValue) return At(tag, i);
    }
    return kMissingValue;
  }

 private:
  std::map<std::string, std::array<double, kRawValueCount>> records_;
};

// ---------------------------------------------------------------------------
// What the programs made.

// The pages of a PDF as pdftotext lays them out, each as its lines.
std::vector<std::vector<std::string>> PdfPages(const fs::path& pdf) {
  const std::string text =
      test::CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (size_t ff; (ff = line.find('\f')) != std::string::npos;) {
      pages.back().push_back(line.substr(0, ff));
      pages.emplace_back();
      line = line.substr(ff + 1);
    }
    pages.back().push_back(line);
  }
  // After the last form feed.
  while (!pages.empty() &&
         (pages.back().empty() || (pages.back().size() == 1 && pages.back()[0].empty()))) {
    pages.pop_back();
  }
  return pages;
}

// The blank-separated words of the first line that begins with `label`.
Words Row(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words[0] == label) return words;
  }
  return {};
}

// The cells of the CSV line that begins with `label`.
Words CsvRow(const fs::path& file, const std::string& label) {
  std::ifstream in(file, std::ios::binary);
  const std::string text = Cp932ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  for (const std::string& line : test::CrLfLines(text)) {
    Words cells;
    std::istringstream cs(line);
    for (std::string c; std::getline(cs, c, ',');) cells.push_back(c);
    if (!cells.empty() && cells[0] == label) return cells;
  }
  return {};
}

fs::path OnlyFileStartingWith(const fs::path& folder, const std::string& prefix) {
  fs::path found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) {
      EXPECT_TRUE(found.empty()) << "two files start with " << prefix;
      found = entry.path();
    }
  }
  return found;
}

double Number(const std::string& text) { return std::stod(text); }

std::string Fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// ---------------------------------------------------------------------------

VELMORI_TEST_NEEDS(DemoE2eTest, kOffice);
class DemoE2eTest : public ::testing::Test {
 protected:
  DemoE2eTest() : plant(VELMORI_BIN_DIR "/mkinstall") {}

  // The hour's cell of the day's row; "<no row>" without one.
  std::string Hour(const std::string& tag, int column) {
    return plant.Cell("D_DDAT", TagId(tag), "2024/1/5", "DATA_" + std::to_string(column))
        .value_or("<no row>");
  }

  std::string Interval(const std::string& table, const std::string& tag, DateTime end) {
    auto rows =
        plant.data().OpenRecordset("SELECT DATA FROM " + table + " WHERE TAG_ID = ? AND DATE = ?",
                                   db::RecordsetType::kSnapshot, {TagId(tag), end});
    if (rows->RecordCount() == 0) return "<no row>";
    rows->MoveFirst();
    return rows->Field("DATA").AsText();
  }

  int64_t TagId(const std::string& tag) {
    auto rows = plant.master().OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                             db::RecordsetType::kSnapshot, {tag});
    rows->MoveFirst();
    return rows->Field("TAG_ID").AsInteger();
  }

  PlantFixture plant;
};

TEST_F(DemoE2eTest, SheetsCsvFilesAndTablesAgreeWithTheRawMinutes) {
  DemoPlantOptions options;
  options.install = plant.folder();
  options.pdf_folder = plant.Path("PDF");
  options.csv_folder = plant.Path("CSV");
  options.odbc_folder = plant.Path("odbc");
  options.start = kDay;
  options.last_month_of_year = 1;
  FillDemoPlant(options);
  const std::vector<std::string> environment = test::OdbcEnvironment(options.odbc_folder);

  // Three hours of the day as the plant runs them, then the morning after.
  WriteSyntheticMinutes(plant.folder(), LoadCollectedTags(plant.master()), kDay,
                        MakeDateTime(2024, 1, 5, 3, 10));
  plant.CloseDatabases();
  ReplaySchedule(plant.folder(), AddMinutes(kDay, 5), MakeDateTime(2024, 1, 5, 3, 0), 1,
                 environment, nullptr);
  ASSERT_EQ(
      RunProgramAt(plant.folder(), "autoprint", MakeDateTime(2024, 1, 6, 6, 30), "", environment),
      0);
  plant.ReopenDatabases();
  EXPECT_EQ(Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT")), "");
  EXPECT_EQ(Cp932ToUtf8(plant.Read("LXLOG/20240106.TXT")), "");

  const RawDay raw(RawDataFilePath(plant.folder(), kDay));
  const std::vector<std::vector<std::string>> daily =
      PdfPages(OnlyFileStartingWith(plant.Path("PDF"), "日報_"));
  ASSERT_EQ(daily.size(), 2u);
  const fs::path daily_csv1 = plant.Path("CSV/24010501.csv");
  const fs::path daily_csv2 = plant.Path("CSV/24010502.csv");

  {
    SCOPED_TRACE("an average tag's hours: 外気温度, the first column of page 2");
    for (int hour = 1; hour <= 3; ++hour) {
      const std::string label = (hour < 10 ? "0" : "") + std::to_string(hour) + ":00";
      const double expected = raw.Average("H01_TEMP", (hour - 1) * 60, hour * 60);
      const std::string cell = Hour("H01_TEMP", hour);
      EXPECT_NEAR(Number(cell), expected, 0.05 + 1e-9) << label;
      EXPECT_EQ(Row(daily[1], label).at(1), cell) << label;
      EXPECT_EQ(CsvRow(daily_csv2, label).at(1), cell) << label;
    }
  }
  {
    SCOPED_TRACE("a counter's hours: 受電電力量, from the memory and then hour to hour");
    const double start = raw.CounterFrom("E01_KWH", 0);
    EXPECT_EQ(Hour("E01_KWH", 1), Fixed(raw.CounterAt("E01_KWH", 60) - start, 0));
    EXPECT_EQ(Hour("E01_KWH", 2),
              Fixed(raw.CounterAt("E01_KWH", 120) - raw.CounterAt("E01_KWH", 60), 0));
    EXPECT_EQ(Row(daily[0], "02:00").at(1), Hour("E01_KWH", 2));
    EXPECT_EQ(CsvRow(daily_csv1, "02:00").at(1), Hour("E01_KWH", 2));
  }
  {
    SCOPED_TRACE("a counter that rolls over, with a factor: 空調動力, five minutes");
    constexpr double kWrap = 10000;
    for (int end = 5; end <= 180; end += 5) {
      double rise = raw.CounterAt("E02_KWH", end) - raw.CounterFrom("E02_KWH", end - 5);
      if (rise < 0) rise += kWrap;
      EXPECT_NEAR(Number(Interval("D_5DAT", "E02_KWH", AddMinutes(kDay, end))), rise * 0.1,
                  0.05 + 1e-9)
          << "slot ending at minute " << end;
    }
  }
  {
    SCOPED_TRACE("a 30-minute value: 給水流量 at 01:30, on the sheet and in the file");
    const std::string value = Interval("D_30DAT", "W01_FLOW", MakeDateTime(2024, 1, 5, 1, 30));
    EXPECT_NEAR(Number(value), raw.Average("W01_FLOW", 60, 90), 0.05 + 1e-9);
    const std::vector<std::vector<std::string>> half =
        PdfPages(OnlyFileStartingWith(plant.Path("PDF"), "30分報_"));
    ASSERT_FALSE(half.empty());
    bool shown = false;
    for (const auto& page : half) {
      const Words row = Row(page, "01:30");
      shown = shown || (row.size() > 4 && Number(row[4]) == Number(value));
    }
    EXPECT_TRUE(shown) << "01:30 with " << value << " on a 30-minute sheet";
    EXPECT_EQ(Number(CsvRow(plant.Path("CSV/30Min_24010502.csv"), "01:30").at(4)), Number(value));
  }
  {
    SCOPED_TRACE("an operating-time tag: 冷凍機, running minutes as hours and minutes");
    const int minutes = raw.Running("H03_RUN", 120, 180);
    EXPECT_EQ(Hour("H03_RUN", 3), std::to_string(minutes));
    const std::string shown = std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
                              std::to_string(minutes % 60);
    EXPECT_EQ(Row(daily[1], "03:00").at(3), shown);
  }
  {
    SCOPED_TRACE("tags computed from others: formula, workbook, ODBC");
    // Each result is stored in its tag's pattern, so it may lie half a
    // step from the exact figure.
    const double energy = Number(Hour("E01_KWH", 2));
    EXPECT_NEAR(Number(Hour("E10_TOTAL", 2)), energy + Number(Hour("E02_KWH", 2)), 0.5 + 1e-9);
    EXPECT_NEAR(Number(Hour("E11_CO2", 2)), energy * 0.000453, 0.0005 + 1e-9);
    EXPECT_NEAR(Number(Hour("E12_COST", 2)), energy * 18 + Number(Hour("W01_FLOW", 2)) * 250,
                0.5 + 1e-9);
    EXPECT_EQ(Hour("Q01_CL", 2), "0.38");  // the laboratory's latest chlorine analysis
  }
}

}  // namespace
}  // namespace velmori
