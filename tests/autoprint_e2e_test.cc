// The built autoprint on an installation made by mkinstall, started the
// morning after a day of data: the CSV files of the selected pages land in
// the configured folder, named by the day, month and year they report.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "autoprint/report_page.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "testsupport/crlf_lines.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;

class AutoprintE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
    plant->SetConfig("Nippou", "Hour", "8");
    plant->SetConfig("Geppou", "Day", "1");
    plant->SetConfig("Nenpou", "Month", "4");
    plant->SetConfig("File", "CsvOut", "1");
    plant->SetConfig("Teiji", "Flg", "0");
    plant->SetConfig("5MIN", "FLG", "1");

    flow = plant->AddTag({.name = "FLOW", .pattern = "0.0"});
    level = plant->AddTag({.name = "LEVEL", .pattern = "0.00"});
    // Daily page 1 holds both tags, page 2 one; only page 1 is listed.
    for (const auto& [page, item, tag] :
         std::vector<std::tuple<int, int, int64_t>>{{1, 1, flow}, {1, 2, level}, {2, 1, flow}}) {
      plant->master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (?, ?, ?)",
                              {page, item, tag});
    }
    for (const char* kind : {"月報", "年報"}) {
      plant->master().Execute(
          std::string("INSERT INTO ") + kind + "情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)",
          {flow});
    }
    for (const char* kind : {"日報", "月報", "年報"}) {
      plant->master().Execute(std::string("INSERT INTO ") + kind + "出力ページ (PAGE) VALUES (1)");
      plant->master().Execute(
          std::string("INSERT INTO ") + kind + "ページタイトル (PAGE, Title) VALUES (1, ?)",
          {std::string("第一") + kind});
    }
  }

  // A row of D_DDAT, D_MDAT or D_YDAT whose n-th column holds "n.0".
  void AddPeriodRow(const std::string& table, int64_t tag, const std::string& key, int columns) {
    std::string names = "TAG_ID, DATE", marks = "?, ?";
    std::vector<db::Value> values = {tag, key};
    for (int i = 1; i <= columns; ++i) {
      names += ", DATA_" + std::to_string(i);
      marks += ", ?";
      values.push_back(std::to_string(i) + ".0");
    }
    names += ", TOTAL, AVE, MAX, MIN";
    marks += ", ?, ?, ?, ?";
    for (const char* v : {"300.0", "12.5", "24.0", "1.0"}) values.push_back(v);
    plant->data().Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
                          values);
  }

  // Runs the built program in `working_folder` (the test's own when empty),
  // with `environment` ("NAME='value' ...") added to its own.
  int Run(const std::string& now, const fs::path& working_folder = "",
          const std::string& environment = "") {
    plant->CloseDatabases();
    std::string command =
        environment + " VELMORI_NOW='" + now + "' '" + plant->Path("autoprint").string() + "' 2>&1";
    if (!working_folder.empty()) command = "cd '" + working_folder.string() + "' && " + command;
    const int status = std::system(command.c_str());
    plant->ReopenDatabases();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the built program as an account that may not write the database
  // folder: for the superuser, whom no folder's mode stops, another account
  // that owns everything of the installation but that folder.
  int RunWithoutWritingTheDatabaseFolder(const std::string& now) {
    plant->CloseDatabases();
    const fs::path databases = plant->Path("LX_DataBase");
    const bool root = geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
      for (const auto& entry : fs::recursive_directory_iterator(plant->folder())) {
        if (entry.path().string().starts_with(databases.string())) continue;
        EXPECT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
      }
      EXPECT_EQ(chown(plant->folder().c_str(), kNobody, kNobody), 0);
      fs::permissions(databases, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
      for (const auto& entry : fs::directory_iterator(databases)) {
        fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
      }
    } else {
      fs::permissions(databases, fs::perms::owner_write, fs::perm_options::remove);
    }
    const std::string program = plant->Path("autoprint").string();
    const std::string clock = "VELMORI_NOW=" + now;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(clock.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(126);
      }
      if (access(program.c_str(), X_OK) != 0) _exit(77);  // a folder on the way is closed
      execve(program.c_str(), argv, env.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(databases, fs::perms::owner_write, fs::perm_options::add);
    plant->ReopenDatabases();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::set<std::string> CsvFiles() const {
    std::set<std::string> names;
    if (!fs::is_directory(plant->Path("CSV"))) return names;
    for (const auto& entry : fs::directory_iterator(plant->Path("CSV"))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::vector<std::string> CsvLines(const std::string& name) const {
    return test::CrLfLines(Cp932ToUtf8(plant->Read("CSV/" + name)));
  }

  std::unique_ptr<PlantFixture> plant;
  int64_t flow = 0;
  int64_t level = 0;
};

TEST_P(AutoprintE2eTest, FilesOfTheDayMonthAndYearThatEndedYesterday) {
  // 1 April 2024 opens the business month and the business year.
  AddPeriodRow("D_DDAT", flow, "2024/3/31", 24);
  AddPeriodRow("D_DDAT", level, "2024/3/31", 24);
  AddPeriodRow("D_MDAT", flow, "2024/3", 31);
  AddPeriodRow("D_YDAT", flow, "2023", 12);
  for (const char* table : {"D_30DAT", "D_5DAT"}) {
    plant->data().Execute(
        "INSERT INTO " + std::string(table) + " (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
        {flow, MakeDateTime(2024, 3, 31, 0, 30), 12.5});
  }

  ASSERT_EQ(Run("2024/04/01 06:30:00"), 0);

  EXPECT_EQ(CsvFiles(),
            (std::set<std::string>{"24033101.csv", "W_24033101.csv", "30Min_24033101.csv",
                                   "5Min_24033101.csv", "240301.csv", "2301.csv"}));
  EXPECT_EQ(plant->Read("LXLOG/20240401.TXT"), "");

  const std::vector<std::string> daily = CsvLines("24033101.csv");
  ASSERT_GE(daily.size(), 7u);
  EXPECT_EQ(daily[0], "第一日報");
  EXPECT_EQ(daily[1], "2024年 3月 31日 日曜日");
  EXPECT_EQ(daily[6], "08:00,1.0,1.0,");  // the business day's first hour
  EXPECT_EQ(daily.size(), 6u + 24u + 4u);

  const std::vector<std::string> half_hour = CsvLines("30Min_24033101.csv");
  ASSERT_GE(half_hour.size(), 8u);
  EXPECT_EQ(half_hour[1], "2024年 3月 31日 日曜日");
  EXPECT_EQ(half_hour[7], "00:30,12.5,,");

  EXPECT_EQ(CsvLines("W_24033101.csv").at(1), "2024年 3月 31日 日曜日");
  EXPECT_EQ(CsvLines("5Min_24033101.csv").at(1), "2024年 3月 31日 日曜日");

  const std::vector<std::string> monthly = CsvLines("240301.csv");
  ASSERT_GE(monthly.size(), 7u);
  EXPECT_EQ(monthly[0], "第一月報");
  EXPECT_EQ(monthly[1], "2024年 3月");
  EXPECT_EQ(monthly[6], "1,1.0,");
  EXPECT_EQ(monthly.size(), 6u + 31u + 4u);

  const std::vector<std::string> yearly = CsvLines("2301.csv");
  ASSERT_GE(yearly.size(), 7u);
  EXPECT_EQ(yearly[1], "2023年度");
  EXPECT_EQ(yearly[6], "4,1.0,");
}

TEST_P(AutoprintE2eTest, WithoutFiveMinuteTableAndWithAPrinterThatCannotPrint) {
  // Five-minute values come from yesterday's raw minute file. The printer
  // setting names a folder that does not exist: each sheet's job is
  // refused and logged, and the files are written all the same.
  plant->SetConfig("5MIN", "FLG", "0");
  plant->SetConfig("Teiji", "Flg", "1");
  plant->SetConfig("Mode", "Year", "0");
  plant->SetConfig("Printer", "Drv", plant->Path("no such folder").string());
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  std::map<std::string, std::map<int, double>> minutes;
  for (int i = 0; i <= 1440; ++i) minutes["FLOW"][i] = 7.0;
  plant->WriteRawDay(MakeDateTime(2024, 3, 4), minutes);

  // The files are made, but without their sheets the run is a failure.
  ASSERT_EQ(Run("2024/03/05 06:30:00"), 1);

  EXPECT_EQ(CsvFiles(), (std::set<std::string>{"24030401.csv", "W_24030401.csv",
                                               "30Min_24030401.csv", "F_24030401.csv"}));
  EXPECT_EQ(CsvLines("24030401.csv").at(1), "令和 6年 3月 4日 月曜日");
  EXPECT_EQ(CsvLines("F_24030401.csv").at(1), "令和 6年 3月 4日 月曜日");
  const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240305.TXT"));
  // The daily, weekly and half-hour sheets; no five-minute sheet.
  size_t refused = 0;
  for (size_t at = log.find("プリンタエラー　エラーNO:"); at != std::string::npos;
       at = log.find("プリンタエラー　エラーNO:", at + 1)) {
    ++refused;
  }
  EXPECT_EQ(refused, 3u) << log;
  EXPECT_EQ(log.find("定時刻印刷に失敗しました"), std::string::npos);
}

TEST_P(AutoprintE2eTest, AFileThatCannotBeMadeCostsItAloneButTheRunFails) {
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  fs::create_directories(plant->Path("CSV/W_24030401.csv"));  // a folder where the file goes

  ASSERT_EQ(Run("2024/03/05 06:30:00"), 1);

  EXPECT_TRUE(fs::is_directory(plant->Path("CSV/W_24030401.csv")));
  for (const char* made : {"24030401.csv", "30Min_24030401.csv", "5Min_24030401.csv"}) {
    EXPECT_TRUE(fs::is_regular_file(plant->Path(std::string("CSV/") + made))) << made;
  }
  const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240305.TXT"));
  EXPECT_NE(log.find("週報データCSV出力エラー"), std::string::npos) << log;
  EXPECT_EQ(log.find("定時刻印刷に失敗しました"), std::string::npos) << log;
}

// Started by a scheduler from some other folder, the program still finds
// its database, writes its files and prints its sheets beneath its own.
TEST_P(AutoprintE2eTest, FoldersThatAreNotAbsoluteLieBeneathTheProgramFolder) {
  // On a server [DB] Name stays its URI.
  if (!plant->on_server()) plant->SetConfig("DB", "Name", "LX_DataBase/Velmori.mdb");
  plant->SetConfig("File", "Dir", "Export");
  plant->SetConfig("Teiji", "Flg", "1");
  plant->SetConfig("5MIN", "FLG", "0");
  plant->SetConfig("Printer", "Drv", "PDF/");
  fs::create_directories(plant->Path("PDF"));
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  const test::TempFolder elsewhere("velmori-elsewhere");

  ASSERT_EQ(Run("2024/03/05 06:30:00", elsewhere.folder()), 0)
      << Cp932ToUtf8(plant->Read("LXLOG/20240305.TXT"));

  EXPECT_TRUE(fs::is_empty(elsewhere.folder()));
  EXPECT_TRUE(fs::is_regular_file(plant->Path("Export/24030401.csv")));
  size_t pdfs = 0;
  for (const auto& entry : fs::directory_iterator(plant->Path("PDF"))) {
    pdfs += entry.path().extension() == ".pdf";
  }
  EXPECT_EQ(pdfs, 3u);  // the daily, weekly and half-hour sheets
  EXPECT_EQ(plant->Read("LXLOG/20240305.TXT"), "");
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

int PdfPageCount(const fs::path& pdf) {
  std::string out;
  if (FILE* p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  int pages = -1;
  const size_t at = out.find("Pages:");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Pages: %d", &pages);
  return pages;
}

// Rows of page 2 whose 項目NO is no column of a sheet cost neither page 1
// nor any file or sheet: each is logged once, left out where items are
// placed by their number, and the run ends with its own status.
TEST_P(AutoprintE2eTest, ALayoutRowWithoutAColumnIsLeftOutAndEverythingElseIsMade) {
  plant->SetConfig("Teiji", "Flg", "1");
  plant->SetConfig("5MIN", "FLG", "0");  // the five-minute file from the raw minutes
  plant->SetConfig("Printer", "Drv", "PDF/");
  fs::create_directories(plant->Path("PDF"));
  for (int number : {16, 0}) {
    plant->master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (2, ?, ?)",
                            {number, level});
  }
  plant->master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (2)");
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  AddPeriodRow("D_DDAT", level, "2024/3/4", 24);
  std::map<std::string, std::map<int, double>> minutes;
  for (int i = 0; i <= 1440; ++i) minutes["FLOW"][i] = minutes["LEVEL"][i] = 7.0;
  plant->WriteRawDay(MakeDateTime(2024, 3, 4), minutes);

  const std::string log_file = "LXLOG/20240305.TXT";
  ASSERT_EQ(Run("2024/03/05 06:30:00"), 2) << Cp932ToUtf8(plant->Read(log_file));

  std::set<std::string> expected;
  for (const char* page : {"01", "02"}) {
    for (const char* prefix : {"", "W_", "30Min_", "F_"}) {
      expected.insert(std::string(prefix) + "240304" + page + ".csv");
    }
  }
  EXPECT_EQ(CsvFiles(), expected);
  // Page 2's grid files keep its item in column 1, and only that.
  const std::string first_slot = CsvLines("F_24030402.csv").at(6);
  EXPECT_TRUE(first_slot.starts_with("00:00,7")) << first_slot;
  EXPECT_TRUE(first_slot.ends_with(",,,,,,,,,,,,,,,")) << first_slot;
  size_t pdfs = 0;
  for (const auto& entry : fs::directory_iterator(plant->Path("PDF"))) {
    ++pdfs;
    EXPECT_EQ(PdfPageCount(entry.path()),
              entry.path().filename().string().starts_with("30分報") ? 4 : 2)
        << entry.path();
  }
  EXPECT_EQ(pdfs, 3u);  // the daily, weekly and half-hour sheets

  const std::string log = Cp932ToUtf8(plant->Read(log_file));
  EXPECT_EQ(CountOf(log, "\n"), 2u) << log;
  EXPECT_EQ(CountOf(log, kSkippedRowMessage), 2u) << log;
  for (int number : {16, 0}) {
    EXPECT_EQ(CountOf(log, "Value:page 2, 項目NO " + std::to_string(number) + ", TAG_ID " +
                               std::to_string(level) + "   Index:999"),
              1u)
        << log;
  }
}

// A process id that was in use and is no longer: a child reaped at once.
std::string DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return std::to_string(child);
}

// Told to stop just as it puts the weekly file of page 1 in place, the
// run ends there as after a failure: that file whole, no temporary file
// left, nothing after it made. Before its first file it removes what an
// autoprint killed while writing left behind, and nothing else.
TEST_P(AutoprintE2eTest, AStopLeavesNoTemporaryFileAndARunRemovesThoseOfAKilledOne) {
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  fs::create_directories(plant->Path("CSV"));
  const std::string dead = DeadPid();
  const std::string orphan = ".24030401.csv." + dead + ".0.tmp";
  const std::set<std::string> others = {
      ".VELMORI.ini." + dead + ".0.tmp",                       // not a name autoprint writes
      ".24030401.csv." + std::to_string(getpid()) + ".0.tmp",  // its writer is alive
      "notes.txt",
  };
  for (const std::string& name : others) std::ofstream(plant->Path("CSV/" + name)) << "x";
  std::ofstream(plant->Path("CSV/" + orphan)) << "half";

  const std::string log_file = "LXLOG/20240305.TXT";
  // A sanitizer's runtime would refuse to start after the preloaded one.
  const std::string stop =
      std::string("LD_PRELOAD='") + VELMORI_STOP_AT_RENAME +
      "' VELMORI_TEST_STOP_AT=W_24030401.csv"
      " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
  ASSERT_EQ(Run("2024/03/05 06:30:00", "", stop), 1) << Cp932ToUtf8(plant->Read(log_file));

  std::set<std::string> expected = others;
  expected.insert("24030401.csv");
  expected.insert("W_24030401.csv");
  EXPECT_EQ(CsvFiles(), expected);
  const std::vector<std::string> weekly = CsvLines("W_24030401.csv");
  ASSERT_FALSE(weekly.empty());
  EXPECT_TRUE(weekly.back().starts_with("最小,")) << weekly.back();
  const std::string log = Cp932ToUtf8(plant->Read(log_file));
  EXPECT_EQ(CountOf(log, "\n"), 2u) << log;
  EXPECT_NE(log.find("定時刻印刷に失敗しました"), std::string::npos) << log;
  EXPECT_NE(log.find("SIGTERM を受けて実行を中止しました。"), std::string::npos) << log;

  // The next run makes every file.
  fs::remove(plant->Path(log_file));
  ASSERT_EQ(Run("2024/03/05 06:30:00"), 0) << Cp932ToUtf8(plant->Read(log_file));
  for (const char* name : {"30Min_24030401.csv", "5Min_24030401.csv"}) expected.insert(name);
  EXPECT_EQ(CsvFiles(), expected);
}

TEST_P(AutoprintE2eTest, ADatabaseFolderItMayNotWriteStillServesTheRun) {
  if (plant->on_server()) GTEST_SKIP() << "a server's databases lie in no folder of the plant";
  AddPeriodRow("D_DDAT", flow, "2024/3/4", 24);
  const int status = RunWithoutWritingTheDatabaseFolder("2024/03/05 06:30:00");
  if (status == 77) GTEST_SKIP() << "the temporary folder is closed to other accounts";

  EXPECT_EQ(status, 0) << Cp932ToUtf8(plant->Read("LXLOG/20240305.TXT"));
  EXPECT_EQ(CsvLines("24030401.csv").at(6), "08:00,1.0,,");
  EXPECT_EQ(plant->Read("LXLOG/20240305.TXT"), "");
}

// A client PC made with the server's configuration prints and exports what
// the server does: the same sheets, and files equal byte for byte, each in
// the PC's own folders.
TEST_P(AutoprintE2eTest, AClientMadeWithTheServersSettingsMakesTheSameSheetsAndFiles) {
  if (!plant->on_server()) GTEST_SKIP() << "a client PC needs the databases on a server";
  plant->SetConfig("Teiji", "Flg", "1");
  plant->SetConfig("Mode", "Year", "0");
  plant->SetConfig("Keta", "Flg", "1");
  fs::create_directory(plant->Path("PDF"));
  plant->SetConfig("Printer", "Drv", plant->Path("PDF").string() + "/");
  AddPeriodRow("D_DDAT", flow, "2024/3/31", 24);
  AddPeriodRow("D_DDAT", level, "2024/3/31", 24);
  AddPeriodRow("D_MDAT", flow, "2024/3", 31);
  AddPeriodRow("D_YDAT", flow, "2023", 12);
  plant->data().Execute("INSERT INTO D_5DAT (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
                        {flow, MakeDateTime(2024, 3, 31, 0, 30), 1234.5});

  test::TempFolder room;
  const fs::path client = room.folder() / "client";
  const std::string mkinstall = std::string(VELMORI_BIN_DIR) + "/mkinstall --client '" +
                                plant->server()->uri() + "' --settings '" +
                                plant->Path("VELMORI.ini").string() + "' '" + client.string() +
                                "' >/dev/null";
  ASSERT_EQ(std::system(mkinstall.c_str()), 0);

  const std::string now = "2024/04/01 06:30:00";
  ASSERT_EQ(Run(now), 0);
  plant->CloseDatabases();
  const std::string on_client =
      "VELMORI_NOW='" + now + "' '" + (client / "autoprint").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(on_client.c_str()), 0);
  plant->ReopenDatabases();

  const auto files = [](const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      contents[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return contents;
  };
  const auto server_csv = files(plant->Path("CSV"));
  EXPECT_EQ(server_csv.size(), 6u);
  EXPECT_EQ(files(client / "CSV"), server_csv);
  // The sheets: one job each, the same ones. A job's name holds the
  // second the clock had reached when it was printed, which a busy machine
  // moves on, so the names are compared without it.
  const auto sheet = [](std::string name) {
    if (const size_t dash = name.find('-'); dash != std::string::npos) name.erase(dash, 7);
    return name;
  };
  std::set<std::string> server_sheets, client_sheets;
  for (const auto& [name, bytes] : files(plant->Path("PDF"))) server_sheets.insert(sheet(name));
  for (const auto& [name, bytes] : files(client / "PDF")) client_sheets.insert(sheet(name));
  EXPECT_FALSE(server_sheets.empty());
  EXPECT_EQ(client_sheets, server_sheets);
  EXPECT_EQ(plant->Read("LXLOG/20240401.TXT"), "");
  EXPECT_FALSE(fs::exists(client / "LXLOG" / "20240401.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Engines, AutoprintE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
