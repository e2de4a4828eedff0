// A SQLite installation moved onto the test server with
// `mkinstall --database URI --from OLD NEW`, then one plant day replayed on
// both, old and new side by side: the raw files the engine goes on writing
// into OLD's folder, fivecount and halfcount for every slot, 集計 every
// hour, autoprint the next morning. Both must end with no log line, the
// same rows in every table, the same CSV files byte for byte and the same
// text on every sheet. A client PC of the moved installation computes the
// EXCEL link tags of the hour in progress from the workbook mkinstall gave
// it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/tags/tag_codes.h"
#include "core/testing/layout_columns.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/profile/profile.h"
#include "testsupport/odbc_test_source.h"
#include "testsupport/processes.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"
#include "tools/demo_setup/demo_plant.h"
#include "tools/demo_setup/plant_schedule.h"
#include "tools/standin_engine/day_files.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The last day of a business month and year: the next morning prints the
// day's, the week's, the month's and the year's sheets.
const DateTime kDay = MakeDateTime(2024, 3, 31);

// How many columns a table has and each row as a text that tells every
// value's type and holds it exactly (a double to its last bit, a date-time
// to the second), its columns in the layout's order and the rows in one
// order whatever order the engine gives them.
struct TableRows {
  int column_count = 0;
  std::vector<std::string> rows;
};

TableRows ExactRows(db::Database& db, const std::string& table) {
  auto set = db.OpenRecordset("SELECT * FROM [" + table + "]", db::RecordsetType::kSnapshot);
  TableRows t;
  t.column_count = set->FieldCount();
  // By name, as the programs find fields whatever case the engine keeps; a
  // column the layout has and the table lacks fails the read.
  std::vector<int> columns;
  for (const std::string& name : test::LayoutColumns(table)) {
    columns.push_back(set->FieldIndex(name));
  }
  for (; !set->Eof(); set->MoveNext()) {
    std::string row;
    for (const int i : columns) {
      const db::Value& v = set->Field(i);
      if (v.IsNull()) {
        row += "null";
      } else if (v.IsInteger()) {
        row += "int " + v.AsText();
      } else if (v.IsDouble()) {
        char text[40];
        std::snprintf(text, sizeof text, "real %.17g", v.AsDouble());
        row += text;
      } else if (v.IsDateTime()) {
        row += "time " + ToIsoText(v.AsDateTime());
      } else {
        row += "text '" + v.AsText() + "'";
      }
      row += " | ";
    }
    t.rows.push_back(row);
  }
  set->Close();
  std::sort(t.rows.begin(), t.rows.end());
  return t;
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder by name: its bytes, or for a PDF its sheet's text
// as pdftotext lays it out, under the name's part before the print time.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".pdf") {
      files[name.substr(0, name.find('_'))] =
          test::CommandOutput("pdftotext -layout '" + entry.path().string() + "' - 2>/dev/null");
    } else {
      files[name] = FileBytes(entry.path());
    }
  }
  return files;
}

// The hours that hold a value (DATA_1 to DATA_24 of the day's rows in
// D_DDAT, neither empty nor "*") of each tag `where` picks in M_TAG, by
// TAG, each as "DATE DATA_n".
std::map<std::string, std::set<std::string>> FilledHours(db::Database& master, db::Database& data,
                                                         const std::string& where) {
  std::map<std::string, std::set<std::string>> filled;
  auto tags = master.OpenRecordset("SELECT [TAG_ID], [TAG] FROM [M_TAG] WHERE " + where,
                                   db::RecordsetType::kSnapshot);
  for (; !tags->Eof(); tags->MoveNext()) {
    std::set<std::string>& hours = filled[tags->Field(1).AsText()];
    auto rows = data.OpenRecordset("SELECT * FROM [D_DDAT] WHERE [TAG_ID] = ?",
                                   db::RecordsetType::kSnapshot, {tags->Field(0)});
    for (; !rows->Eof(); rows->MoveNext()) {
      for (int hour = 1; hour <= 24; ++hour) {
        const std::string field = "DATA_" + std::to_string(hour);
        const db::Value& v = rows->Field(field);
        if (v.IsNull() || v.AsText().empty() || v.AsText() == "*") continue;
        hours.insert(rows->Field("DATE").AsText() + " " + field);
      }
    }
    rows->Close();
  }
  tags->Close();
  return filled;
}

// Every EXCEL link result tag has a value in each hour the plant's
// electricity meter has one, and the meter in `meter_hours` hours.
void ExpectExcelHoursFilled(db::Database& master, db::Database& data, size_t meter_hours) {
  const auto meter = FilledHours(master, data, "[TAG] = 'E01_KWH'");
  ASSERT_EQ(meter.size(), 1u);
  const std::set<std::string>& hours = meter.begin()->second;
  EXPECT_EQ(hours.size(), meter_hours);
  const auto excel = FilledHours(master, data, "[P種別] = " + std::to_string(kExcelResultTag));
  EXPECT_EQ(excel.size(), 2u);
  for (const auto& [tag, filled] : excel) EXPECT_EQ(filled, hours) << tag;
}

VELMORI_TEST_NEEDS(MovedInstallE2eTest, kServer);
VELMORI_TEST_NEEDS(MovedInstallE2eTest, kOffice);
class MovedInstallE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    server_ = std::make_unique<test::PgDatabase>();
  }

  // The old installation: the demonstration plant (tags of every kind,
  // the EXCEL link's among them, its pages, titles and print lists, CSV
  // export on), its sheets and CSV files in folders beneath the program
  // folder; then moved onto the server into new_folder_, before the day's
  // data.
  void FillAndMove() {
    DemoPlantOptions options;
    options.install = old_plant_.folder();
    options.pdf_folder = old_plant_.Path("PDF");
    options.csv_folder = old_plant_.Path("CSV");
    options.odbc_folder = old_plant_.Path("odbc");
    options.start = kDay;
    options.last_month_of_year = 3;
    old_plant_.CloseDatabases();
    FillDemoPlant(options);
    old_plant_.SetConfig("printer", "Drv", "PDF/");
    old_plant_.SetConfig("File", "Dir", "CSV");
    environment_ = test::OdbcEnvironment(options.odbc_folder);

    const std::string move = "'" VELMORI_BIN_DIR "/mkinstall' --database '" + server_->uri() +
                             "' --from '" + old_plant_.folder().string() + "' '" +
                             new_folder_.string() + "' >/dev/null";
    ASSERT_EQ(std::system(move.c_str()), 0);
    ASSERT_EQ(ProfileGetString((new_folder_ / "VELMORI.ini").string(), "DB", "Name", ""),
              server_->uri());
    fs::create_directories(new_folder_ / "PDF");
  }

  // The engine writes the minutes from kDay up to `last` into OLD's raw
  // folder, as it goes on doing after the move.
  void EngineWritesUpTo(DateTime last) {
    auto master = MasterDbPlaceOf(old_plant_.folder()).Open(kMasterSchema);
    WriteSyntheticMinutes(old_plant_.folder(), LoadCollectedTags(*master), kDay, last);
    master->Close();
  }

  test::PlantFixture old_plant_{VELMORI_BIN_DIR "/mkinstall"};
  std::unique_ptr<test::PgDatabase> server_;
  test::TempFolder new_plant_{"moved_install"};
  const fs::path new_folder_ = new_plant_.Path("moved");
  std::vector<std::string> environment_;
};

TEST_F(MovedInstallE2eTest, TheSameDayGivesTheSameRowsFilesAndSheetsAfterTheMove) {
  FillAndMove();
  if (HasFatalFailure()) return;

  // The day and the first minutes of the next, which the slot that ends
  // at midnight reads: the moved installation finds them in OLD's folder.
  EngineWritesUpTo(AddMinutes(AddDays(kDay, 1), 10));
  EXPECT_TRUE(fs::equivalent(new_folder_ / "LX_RawData", old_plant_.Path("LX_RawData")));

  const DateTime morning = AddMinutes(AddDays(kDay, 1), 6 * 60 + 30);
  for (const fs::path& folder : {old_plant_.folder(), new_folder_}) {
    SCOPED_TRACE(folder.string());
    ReplaySchedule(folder, AddMinutes(kDay, 5), AddDays(kDay, 1), 1, environment_, nullptr);
    ASSERT_EQ(RunProgramAt(folder, "autoprint", morning, "", environment_), 0);
    for (const char* log : {"LXLOG/20240331.TXT", "LXLOG/20240401.TXT"}) {
      std::error_code ec;
      EXPECT_FALSE(fs::exists(folder / log, ec) && fs::file_size(folder / log) > 0)
          << Cp932ToUtf8(FileBytes(folder / log));
    }
  }

  // Every table of both databases.
  const DatabasePlaces old_places = DatabasePlacesOf(old_plant_.folder());
  auto old_master = old_places.master.Open(kMasterSchema);
  auto old_data = old_places.data.Open(kDataSchema);
  auto new_master = db::Database::OpenServer(server_->uri(), kMasterSchema);
  auto new_data = db::Database::OpenServer(server_->uri(), kDataSchema);
  std::vector<std::string> data_tables = DataTableNames();
  for (const std::string& t : IntervalTableNames()) data_tables.push_back(t);
  const struct {
    db::Database* old_db;
    db::Database* new_db;
    std::vector<std::string> tables;
  } kDatabases[] = {{old_master.get(), new_master.get(), MasterTableNames()},
                    {old_data.get(), new_data.get(), data_tables}};
  for (const auto& [old_db, new_db, tables] : kDatabases) {
    for (const std::string& table : tables) {
      SCOPED_TRACE(table);
      const TableRows old_rows = ExactRows(*old_db, table);
      const TableRows new_rows = ExactRows(*new_db, table);
      EXPECT_EQ(new_rows.column_count, old_rows.column_count);
      EXPECT_EQ(new_rows.rows, old_rows.rows);
    }
  }
  // The day filled what it should: every slot and hour, and the counters;
  // on the moved installation the EXCEL link tags of all 24 hours run.
  EXPECT_EQ(ExactRows(*old_data, "D_5DAT").rows.size() % 288, 0u);
  EXPECT_FALSE(ExactRows(*old_data, "D_30DAT").rows.empty());
  ExpectExcelHoursFilled(*new_master, *new_data, 24);

  // Every CSV file byte for byte, every sheet's text.
  for (const char* folder : {"CSV", "PDF"}) {
    SCOPED_TRACE(folder);
    const std::map<std::string, std::string> old_files = Contents(old_plant_.Path(folder));
    const std::map<std::string, std::string> new_files = Contents(new_folder_ / folder);
    EXPECT_GE(old_files.size(), 6u);
    EXPECT_EQ(new_files.size(), old_files.size());
    for (const auto& [name, content] : old_files) {
      ASSERT_EQ(new_files.count(name), 1u) << name;
      EXPECT_EQ(new_files.at(name), content) << name;
    }
  }
}

// A client PC of the moved installation, given the server's link
// workbook: its snapcount computes the EXCEL link tags of the hour in
// progress and logs nothing.
TEST_F(MovedInstallE2eTest, AClientComputesTheExcelLinkTagsFromTheWorkbookItWasGiven) {
  FillAndMove();
  if (HasFatalFailure()) return;
  const DateTime now = AddMinutes(kDay, 2 * 60 + 35);
  EngineWritesUpTo(now);

  const fs::path client = new_plant_.Path("client");
  const std::string make = "'" VELMORI_BIN_DIR "/mkinstall' --client '" + server_->uri() +
                           "' --raw-data '" + (new_folder_ / "LX_RawData").string() +
                           "' --workbook '" + (new_folder_ / "LX_Format" / "Format.xls").string() +
                           "' '" + client.string() + "' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_EQ(RunProgramAt(client, "snapcount", now, "", environment_), 0);

  std::string log;
  for (const auto& entry : fs::directory_iterator(client / "LXLOG")) {
    log += Cp932ToUtf8(FileBytes(entry.path()));
  }
  EXPECT_EQ(log, "");
  auto master = db::Database::OpenServer(server_->uri(), kMasterSchema);
  auto data = db::Database::OpenServer(server_->uri(), kDataSchema);
  // The hour in progress, the only one written.
  ExpectExcelHoursFilled(*master, *data, 1);
}

}  // namespace
}  // namespace velmori
