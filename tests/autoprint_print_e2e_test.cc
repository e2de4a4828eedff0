// The built autoprint with printing on, on an installation made by
// mkinstall, started the morning after a day of data: every report sheet
// comes out as a PDF, read back with pdftotext. Once into a folder for
// each paper size, and once through a print queue of a print server that
// the test starts for itself.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "testsupport/processes.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The pages of a PDF as pdftotext lays them out, each a list of lines.
using Page = std::vector<std::string>;

std::vector<Page> PdfPages(const fs::path& pdf) {
  const std::string text =
      test::CommandOutput("pdftotext -layout " + Quote(pdf.string()) + " - 2>/dev/null");
  std::vector<Page> pages(1);
  std::string line;
  for (char ch : text) {
    if (ch == '\f') {
      if (!line.empty()) pages.back().push_back(line);
      line.clear();
      pages.emplace_back();
    } else if (ch == '\n') {
      pages.back().push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty()) pages.back().push_back(line);
  if (pages.back().empty()) pages.pop_back();  // after the last form feed
  return pages;
}

bool Contains(const Page& page, const std::string& text) {
  for (const std::string& line : page) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Blank-separated words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The words of the first line whose first word is `label`: a row of the
// sheet, its label first. Empty when there is none.
std::vector<std::string> Row(const Page& page, const std::string& label) {
  for (const std::string& line : page) {
    std::vector<std::string> words = Words(line);
    if (!words.empty() && words[0] == label) return words;
  }
  return {};
}

using Strings = std::vector<std::string>;

// The installation of these tests, made on either engine.
class AutoprintPrintPlant : public ::testing::Test {
 protected:
  void MakePlant(test::DbEngine engine) {
    plant.reset();  // the folder before it is the program folder again
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", engine);
    plant->SetConfig("Nippou", "Hour", "8");
    plant->SetConfig("Geppou", "Day", "1");
    plant->SetConfig("Nenpou", "Month", "4");
    plant->SetConfig("File", "CsvOut", "0");
    plant->SetConfig("Teiji", "Flg", "1");
    plant->SetConfig("5MIN", "FLG", "1");
    plant->SetConfig("Mode", "Year", "1");
    plant->SetConfig("Tenki", "Flg", "1");
    plant->SetConfig("Inkan", "Kosuu", "2");
    plant->SetConfig("Inkan", "Name1", "担当");
    plant->SetConfig("Inkan", "Name2", "課長");
    plant->SetConfig("Inkan", "Flg", "0");

    plant->master().Execute("INSERT INTO 大項目情報 (大項目NO, 名称) VALUES (2, '流量')");
    plant->master().Execute("INSERT INTO 中項目情報 (中項目NO, 名称) VALUES (2, 'A系')");
    plant->master().Execute("INSERT INTO M_UNIT (単位NO, 名称) VALUES (2, 'm3/h')");
    flow = plant->AddTag({.name = "FLOW", .pattern = "0.0"});
    run_time = plant->AddTag({.name = "RUN", .kind = 6, .pattern = "0"});
    plant->master().Execute(
        "UPDATE M_TAG SET 大項目NO = 2, 中項目NO = 2, 単位NO = 2 WHERE TAG_ID = ?", {flow});
    for (const char* kind : {"日報", "月報", "年報"}) {
      plant->master().Execute(
          std::string("INSERT INTO ") + kind + "情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)",
          {flow});
      plant->master().Execute(
          std::string("INSERT INTO ") + kind + "情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 2, ?)",
          {run_time});
      plant->master().Execute(std::string("INSERT INTO ") + kind + "出力ページ (PAGE) VALUES (1)");
      plant->master().Execute(
          std::string("INSERT INTO ") + kind + "ページタイトル (PAGE, Title) VALUES (1, ?)",
          {std::string("第一") + kind});
    }

    // The day, month and year that ended on 31 March 2024: value column n
    // of the flow holds "n.0", the operating time 90 minutes.
    AddPeriodRow("D_DDAT", "2024/3/31", 24);
    AddPeriodRow("D_MDAT", "2024/3", 31);
    AddPeriodRow("D_YDAT", "2023", 12);
    // The week: six days before it with a daily total of 100.0.
    for (int day = 25; day <= 30; ++day) {
      plant->data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, TOTAL) VALUES (?, ?, '100.0')",
                            {flow, "2024/3/" + std::to_string(day)});
    }
    for (const char* table : {"D_30DAT", "D_5DAT"}) {
      for (const auto& [hour, minute, value] :
           std::vector<std::tuple<int, int, double>>{{0, 0, 12.5}, {12, 0, 7.5}, {23, 30, 5.0}}) {
        plant->data().Execute(
            std::string("INSERT INTO ") + table + " (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
            {flow, MakeDateTime(2024, 3, 31, hour, minute), value});
      }
    }
  }

  void AddPeriodRow(const std::string& table, const std::string& key, int columns) {
    for (int64_t tag : {flow, run_time}) {
      std::string names = "TAG_ID, DATE", marks = "?, ?";
      std::vector<db::Value> values = {tag, key};
      for (int i = 1; i <= columns; ++i) {
        names += ", DATA_" + std::to_string(i);
        marks += ", ?";
        values.push_back(tag == flow ? std::to_string(i) + ".0" : "90");
      }
      names += ", TOTAL, AVE, MAX, MIN";
      marks += ", ?, ?, ?, ?";
      const Strings summaries =
          tag == flow ? Strings{"300.0", "12.5", "24.0", "1.0"} : Strings{"2160", "90", "90", "90"};
      for (const std::string& v : summaries) values.push_back(v);
      plant->data().Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
                            values);
    }
  }

  int Run(const std::string& now, const std::string& environment = "") {
    plant->CloseDatabases();
    const std::string command = environment + " VELMORI_NOW='" + now + "' " +
                                Quote(plant->Path("autoprint").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    plant->ReopenDatabases();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Log(const std::string& day) const {
    return Cp932ToUtf8(plant->Read("LXLOG/" + day + ".TXT"));
  }

  std::unique_ptr<PlantFixture> plant;
  int64_t flow = 0;
  int64_t run_time = 0;
};

class AutoprintPrintE2eTest : public AutoprintPrintPlant,
                              public ::testing::WithParamInterface<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    MakePlant(GetParam());
  }
};

// The PDFs of a folder by the name of their job, the part before "_".
std::map<std::string, fs::path> PdfsByJob(const fs::path& folder) {
  std::map<std::string, fs::path> pdfs;
  if (!fs::is_directory(folder)) return pdfs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    pdfs[name.substr(0, name.find('_'))] = entry.path();
  }
  return pdfs;
}

// The size of every page of a PDF in points, as pdfinfo reports them.
std::vector<std::pair<double, double>> PageSizes(const fs::path& pdf) {
  std::istringstream in(
      test::CommandOutput("pdfinfo -f 1 -l 9999 " + Quote(pdf.string()) + " 2>/dev/null"));
  std::vector<std::pair<double, double>> sizes;
  std::string line;
  while (std::getline(in, line)) {
    int page = 0;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3) {
      sizes.emplace_back(w, h);
    }
  }
  return sizes;
}

// Every sheet on A3 and A4, and on B4 and 10 x 11 inch paper from the A3
// and A4 layouts; every page the paper, landscape.
TEST_P(AutoprintPrintE2eTest, EverySheetOfTheDayMonthAndYearOnEveryPaper) {
  const struct {
    const char* paper;
    double width_mm, height_mm;
  } kPapers[] = {{"A3", 420, 297}, {"A4", 297, 210}, {"B4", 364, 257}, {"10", 279.4, 254}};
  for (const auto& [paper, width_mm, height_mm] : kPapers) {
    SCOPED_TRACE(paper);
    const fs::path folder = plant->Path(std::string("PDF_") + paper);
    fs::create_directories(folder);
    plant->SetConfig("Print", "Size", paper);
    plant->SetConfig("Printer", "Drv", folder.string());

    ASSERT_EQ(Run("2024/04/01 06:30:00"), 0);
    EXPECT_EQ(Log("20240401"), "");

    const std::map<std::string, fs::path> pdfs = PdfsByJob(folder);
    ASSERT_EQ(pdfs.size(), 6u);
    for (const char* job : {"日報", "週報", "30分報", "5分報", "月報", "年報"}) {
      ASSERT_EQ(pdfs.count(job), 1u) << job;
      const auto sizes = PageSizes(pdfs.at(job));
      ASSERT_FALSE(sizes.empty()) << job;
      for (const auto& [w, h] : sizes) {
        EXPECT_NEAR(w, width_mm * 72 / 25.4, 0.1) << job;
        EXPECT_NEAR(h, height_mm * 72 / 25.4, 0.1) << job;
      }
    }

    // Daily: the business day from 08:00, the weather field, the seal boxes.
    const std::vector<Page> daily = PdfPages(pdfs.at("日報"));
    ASSERT_EQ(daily.size(), 1u);
    for (const char* text : {"第一日報", "2024年 3月 31日 日曜日", "天候（", "1/1", "担当", "課長",
                             "流量", "A系", "m3/h"}) {
      EXPECT_TRUE(Contains(daily[0], text)) << text;
    }
    EXPECT_EQ(Row(daily[0], "08:00"), (Strings{"08:00", "1.0", "1:30"}));
    EXPECT_EQ(Row(daily[0], "24:00"), (Strings{"24:00", "17.0", "1:30"}));
    EXPECT_EQ(Row(daily[0], "07:00"), (Strings{"07:00", "24.0", "1:30"}));
    EXPECT_EQ(Row(daily[0], "合計"), (Strings{"合計", "300.0", "36:00"}));
    EXPECT_EQ(Row(daily[0], "最小"), (Strings{"最小", "1.0", "1:30"}));

    // Weekly: the seven days that end on 31 March, the week's statistics.
    const std::vector<Page> weekly = PdfPages(pdfs.at("週報"));
    ASSERT_EQ(weekly.size(), 1u);
    EXPECT_TRUE(Contains(weekly[0], "第一日報"));
    EXPECT_EQ(Row(weekly[0], "25(月)"), (Strings{"25(月)", "100.0"}));
    EXPECT_EQ(Row(weekly[0], "31(日)"), (Strings{"31(日)", "300.0", "36:00"}));
    EXPECT_EQ(Row(weekly[0], "合計"), (Strings{"合計", "900.0", "36:00"}));
    EXPECT_EQ(Row(weekly[0], "平均"), (Strings{"平均", "128.6", "36:00"}));

    // Half hours: two sheets, the totals on the second.
    const std::vector<Page> half = PdfPages(pdfs.at("30分報"));
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(Row(half[0], "00:00"), (Strings{"00:00", "12.5"}));
    EXPECT_EQ(Row(half[0], "合計"), (Strings{"合計"}));
    EXPECT_EQ(Row(half[1], "12:00"), (Strings{"12:00", "7.5"}));
    EXPECT_EQ(Row(half[1], "23:30"), (Strings{"23:30", "5"}));
    EXPECT_EQ(Row(half[1], "合計"), (Strings{"合計", "25.0"}));
    for (const Page& page : half) EXPECT_TRUE(Contains(page, "1/1"));

    // Five minutes: twelve sheets of two hours.
    const std::vector<Page> five = PdfPages(pdfs.at("5分報"));
    ASSERT_EQ(five.size(), 12u);
    EXPECT_EQ(Row(five[0], "00:00"), (Strings{"00:00", "12.5"}));
    EXPECT_EQ(Row(five[0], "01:55"), (Strings{"01:55"}));
    EXPECT_EQ(Row(five[6], "12:00"), (Strings{"12:00", "7.5"}));
    EXPECT_EQ(Row(five[11], "23:55"), (Strings{"23:55"}));
    EXPECT_EQ(Row(five[11], "最大"), (Strings{"最大", "12.5"}));

    // Monthly: March, labelled from the 1st; yearly: from April.
    const std::vector<Page> monthly = PdfPages(pdfs.at("月報"));
    ASSERT_EQ(monthly.size(), 1u);
    EXPECT_TRUE(Contains(monthly[0], "第一月報"));
    EXPECT_TRUE(Contains(monthly[0], "2024年 3月"));
    EXPECT_FALSE(Contains(monthly[0], "天候"));
    EXPECT_EQ(Row(monthly[0], "1"), (Strings{"1", "1.0", "1:30"}));
    EXPECT_EQ(Row(monthly[0], "31"), (Strings{"31", "31.0", "1:30"}));
    const std::vector<Page> yearly = PdfPages(pdfs.at("年報"));
    ASSERT_EQ(yearly.size(), 1u);
    EXPECT_TRUE(Contains(yearly[0], "第一年報"));
    EXPECT_TRUE(Contains(yearly[0], "2023年度"));
    EXPECT_EQ(Row(yearly[0], "4"), (Strings{"4", "1.0", "1:30"}));
    EXPECT_EQ(Row(yearly[0], "3"), (Strings{"3", "12.0", "1:30"}));
    EXPECT_EQ(Row(yearly[0], "合計"), (Strings{"合計", "300.0", "36:00"}));

    fs::remove_all(plant->Path("LXLOG"));
    fs::create_directories(plant->Path("LXLOG"));
  }
}

// A print server of the test's own: configuration, spool, socket and logs
// in a folder of its own, so the machine's print service (if any) is not
// touched, and a PDF queue whose files land in a folder of the test. The
// PDF backend reads its settings from /etc/cups/cups-pdf-<queue>.conf: the
// only file written outside the folder, removed again at the end.
class PrintServer {
 public:
  PrintServer() {
    char root_template[] = "/tmp/velmori-cups.XXXXXX";
    root_ = mkdtemp(root_template);
    // The server's filters run as another user and must reach the spool.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"etc/ppd", "spool/tmp", "run", "cache", "log", "out"}) {
      fs::create_directories(root_ / sub);
    }
    const std::string r = root_.string();
    Write("cups-files.conf", "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r +
                                 "/spool/tmp\nStateDir " + r + "/run\nCacheDir " + r +
                                 "/cache\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                                 "/log/error_log\nPageLog " + r + "/log/page_log\nPrintcap " + r +
                                 "/printcap\n");
    Write("cupsd.conf", "Listen " + Socket() +
                            "\nLogLevel info\nBrowsing No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n");
    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = r + "/log/cupsd.out";
      if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "w", stderr)) {
        _exit(126);
      }
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (r + "/cupsd.conf").c_str(), "-s",
            (r + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    test::WaitUntil([&] { return fs::exists(Socket()); }, test::kWaitLimit,
                    std::chrono::milliseconds(100));
  }

  ~PrintServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!queue_.empty()) fs::remove(InstanceConfig());
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  bool running() const { return pid_ > 0 && fs::exists(Socket()); }
  std::string Socket() const { return (root_ / "cups.sock").string(); }
  // What a program needs in its environment to print here.
  std::string Environment() const { return "CUPS_SERVER=" + Quote(Socket()); }
  fs::path out() const { return root_ / "out"; }

  // A queue of the PDF backend that writes into out(); false when the
  // server refuses it. The queue turns each job into PostScript and back:
  // with cairo's renderer the texts stay texts that can be read back, the
  // default renderer leaves them as outlines.
  bool AddPdfQueue(const std::string& name) {
    queue_ = name;
    std::ofstream(InstanceConfig())
        << "Out " << out().string() << "\nAnonDirName " << out().string() << "\nLog "
        << (root_ / "log").string() << "\n";
    return std::system((Environment() + " lpadmin -p " + name + " -v cups-pdf:/" + name +
                        " -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o "
                        "pdftops-renderer-default=pdftocairo 2>/dev/null")
                           .c_str()) == 0;
  }

  // Waits until the server holds no unfinished job and `count` files lie
  // in out(); false when that does not come about within two minutes.
  bool WaitForFiles(size_t count) const {
    return test::WaitUntil(
        [&] {
          size_t files = 0;
          for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out())) ++files;
          return files >= count &&
                 test::CommandOutput(Environment() + " lpstat -o 2>/dev/null").empty();
        },
        std::chrono::minutes(2), std::chrono::milliseconds(100));
  }

 private:
  fs::path InstanceConfig() const { return "/etc/cups/cups-pdf-" + queue_ + ".conf"; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / name) << text;
  }

  fs::path root_;
  pid_t pid_ = -1;
  std::string queue_;
};

TEST_P(AutoprintPrintE2eTest, TheDailySheetsThroughAPrintQueue) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "starting a print server and adding a queue needs root";
  }
  PrintServer server;
  ASSERT_TRUE(server.running()) << "cupsd did not start";
  const std::string queue = "velmori_e2e_" + std::to_string(getpid());
  ASSERT_TRUE(server.AddPdfQueue(queue));

  // Only the daily block, without five-minute sheets: three jobs.
  plant->SetConfig("Geppou", "Teiji", "0");
  plant->SetConfig("Nenpou", "Teiji", "0");
  plant->SetConfig("5MIN", "FLG", "0");
  plant->SetConfig("Print", "Size", "A4");
  plant->SetConfig("Printer", "Drv", queue);
  ASSERT_EQ(Run("2024/04/01 06:30:00", server.Environment()), 0);
  EXPECT_EQ(Log("20240401"), "");
  ASSERT_TRUE(server.WaitForFiles(3));

  std::vector<Page> daily, weekly, half;
  for (const auto& entry : fs::directory_iterator(server.out())) {
    std::vector<Page> pages = PdfPages(entry.path());
    if (pages.empty()) continue;
    if (!Row(pages[0], "24:00").empty()) daily = pages;
    if (!Row(pages[0], "25(月)").empty()) weekly = pages;
    if (!Row(pages[0], "00:30").empty()) half = pages;
  }
  ASSERT_EQ(daily.size(), 1u);
  EXPECT_TRUE(Contains(daily[0], "第一日報"));
  EXPECT_EQ(Row(daily[0], "08:00"), (Strings{"08:00", "1.0", "1:30"}));
  EXPECT_EQ(Row(daily[0], "合計"), (Strings{"合計", "300.0", "36:00"}));
  EXPECT_EQ(weekly.size(), 1u);
  EXPECT_EQ(half.size(), 2u);
}

// The same plant on SQLite files and on a server: every CSV file the same
// byte for byte, every sheet the same text.
class AutoprintEnginesE2eTest : public AutoprintPrintPlant {};

VELMORI_TEST_NEEDS(AutoprintEnginesE2eTest, kServer);
TEST_F(AutoprintEnginesE2eTest, FilesAndSheetsAreTheSameOnBothEngines) {
  if (!test::EngineAvailable(test::DbEngine::kPostgres)) GTEST_SKIP() << test::kNoPgCluster;
  std::map<std::string, std::string> made[2];  // a file or sheet -> its bytes or text
  for (test::DbEngine engine : test::kBothEngines) {
    SCOPED_TRACE(::testing::PrintToString(engine));
    MakePlant(engine);
    const fs::path folder = plant->Path("PDF");
    fs::create_directories(folder);
    plant->SetConfig("File", "CsvOut", "1");
    plant->SetConfig("Printer", "Drv", folder.string());
    ASSERT_EQ(Run("2024/04/01 06:30:00"), 0);
    EXPECT_EQ(Log("20240401"), "");

    std::map<std::string, std::string>& files = made[engine == test::DbEngine::kSqlite ? 0 : 1];
    for (const auto& entry : fs::directory_iterator(plant->Path("CSV"))) {
      const std::string name = entry.path().filename().string();
      files[name] = plant->Read("CSV/" + name);
    }
    const std::map<std::string, fs::path> pdfs = PdfsByJob(folder);
    EXPECT_EQ(pdfs.size(), 6u);
    for (const auto& [job, pdf] : pdfs) {
      files[job] =
          test::CommandOutput("pdftotext -layout " + Quote(pdf.string()) + " - 2>/dev/null");
      EXPECT_NE(files[job], "") << job;
    }
  }
  ASSERT_EQ(made[0].size(), 12u);  // six files and six sheets
  for (const auto& [name, content] : made[0]) {
    ASSERT_EQ(made[1].count(name), 1u) << name;
    EXPECT_EQ(made[1].at(name), content) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, AutoprintPrintE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
