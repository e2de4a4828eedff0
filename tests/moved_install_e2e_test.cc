// A SQLite installation moved onto the test server with
// `mkinstall --database URI --from OLD NEW`, then one plant day replayed on
// both, old and new side by side: the same raw files, fivecount and
// halfcount for every slot, 集計 every hour, autoprint the next morning.
// Both must end with the same rows in every table, the same CSV files byte
// for byte and the same text on every sheet.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/db_paths.h"
#include "core/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "testsupport/processes.h"
#include "testsupport/temp_folder.h"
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

// A table's column names and each row as a text that tells every value's
// type and holds it exactly (a double to its last bit, a date-time to the
// second), the rows in one order whatever order the engine gives them.
struct TableRows {
  std::vector<std::string> columns;
  std::vector<std::string> rows;
};

TableRows ExactRows(db::Database& db, const std::string& table) {
  auto set = db.OpenRecordset("SELECT * FROM [" + table + "]", db::RecordsetType::kSnapshot);
  TableRows t;
  for (int i = 0; i < set->FieldCount(); ++i) {
    // A server folds the names it was given to lower case (tag_id for
    // TAG_ID); the programs find fields by name in any case.
    std::string name = set->FieldName(i);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t.columns.push_back(name);
  }
  for (; !set->Eof(); set->MoveNext()) {
    std::string row;
    for (int i = 0; i < set->FieldCount(); ++i) {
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

class MovedInstallE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
  }
};

TEST_F(MovedInstallE2eTest, TheSameDayGivesTheSameRowsFilesAndSheetsAfterTheMove) {
  // The old installation: the demonstration plant (tags of every kind but
  // the EXCEL link, its pages, titles and print lists, CSV export on), its
  // sheets and CSV files in folders beneath the program folder.
  test::PlantFixture old_plant(VELMORI_BIN_DIR "/mkinstall");
  DemoPlantOptions options;
  options.install = old_plant.folder();
  options.pdf_folder = old_plant.Path("PDF");
  options.csv_folder = old_plant.Path("CSV");
  options.odbc_folder = old_plant.Path("odbc");
  options.start = kDay;
  options.last_month_of_year = 3;
  options.with_excel = false;
  old_plant.CloseDatabases();
  FillDemoPlant(options);
  old_plant.SetConfig("printer", "Drv", "PDF/");
  old_plant.SetConfig("File", "Dir", "CSV");
  const std::vector<std::string> environment = OdbcEnvironment(options.odbc_folder);

  // The move, before the day's data.
  test::PgDatabase server;
  test::TempFolder new_plant("moved_install");
  const fs::path new_folder = new_plant.Path("moved");
  const std::string move = "'" VELMORI_BIN_DIR "/mkinstall' --database '" + server.uri() +
                           "' --from '" + old_plant.folder().string() + "' '" +
                           new_folder.string() + "' >/dev/null";
  ASSERT_EQ(std::system(move.c_str()), 0);
  ASSERT_EQ(ProfileGetString((new_folder / "VELMORI.ini").string(), "DB", "Name", ""),
            server.uri());
  fs::create_directories(new_folder / "PDF");

  // The same raw minutes into both: the day and the first minutes of the
  // next, which the slot that ends at midnight reads.
  {
    auto master = OpenDatabaseAt(MasterDbPathOf(old_plant.folder()), kMasterSchema);
    WriteSyntheticMinutes(old_plant.folder(), LoadCollectedTags(*master), kDay,
                          AddMinutes(AddDays(kDay, 1), 10));
    master->Close();
  }
  for (const auto& entry : fs::directory_iterator(old_plant.Path("LX_RawData"))) {
    fs::copy_file(entry.path(), new_folder / "LX_RawData" / entry.path().filename());
  }

  const DateTime morning = AddMinutes(AddDays(kDay, 1), 6 * 60 + 30);
  for (const fs::path& folder : {old_plant.folder(), new_folder}) {
    SCOPED_TRACE(folder.string());
    ReplaySchedule(folder, AddMinutes(kDay, 5), AddDays(kDay, 1), 1, environment, nullptr);
    ASSERT_EQ(RunProgramAt(folder, "autoprint", morning, "", environment), 0);
    for (const char* log : {"LXLOG/20240331.TXT", "LXLOG/20240401.TXT"}) {
      std::error_code ec;
      EXPECT_FALSE(fs::exists(folder / log, ec) && fs::file_size(folder / log) > 0)
          << Cp932ToUtf8(FileBytes(folder / log));
    }
  }

  // Every table of both databases.
  const std::string old_place = MasterDbPathOf(old_plant.folder());
  auto old_master = OpenDatabaseAt(old_place, kMasterSchema);
  auto old_data = OpenDatabaseAt(FormDataDbPath(old_place), kDataSchema);
  auto new_master = db::Database::OpenServer(server.uri(), kMasterSchema);
  auto new_data = db::Database::OpenServer(server.uri(), kDataSchema);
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
      EXPECT_EQ(new_rows.columns, old_rows.columns);
      EXPECT_EQ(new_rows.rows, old_rows.rows);
    }
  }
  // The day filled what it should: every slot and hour, and the counters.
  EXPECT_EQ(ExactRows(*old_data, "D_5DAT").rows.size() % 288, 0u);
  EXPECT_FALSE(ExactRows(*old_data, "D_30DAT").rows.empty());

  // Every CSV file byte for byte, every sheet's text.
  for (const char* folder : {"CSV", "PDF"}) {
    SCOPED_TRACE(folder);
    const std::map<std::string, std::string> old_files = Contents(old_plant.Path(folder));
    const std::map<std::string, std::string> new_files = Contents(new_folder / folder);
    EXPECT_GE(old_files.size(), 6u);
    EXPECT_EQ(new_files.size(), old_files.size());
    for (const auto& [name, content] : old_files) {
      ASSERT_EQ(new_files.count(name), 1u) << name;
      EXPECT_EQ(new_files.at(name), content) << name;
    }
  }
}

}  // namespace
}  // namespace velmori
