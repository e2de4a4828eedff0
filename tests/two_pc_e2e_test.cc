// Two PCs on one PostgreSQL database: a server installation made by
// mkinstall --database and a client made by mkinstall --client, whose
// LX_RawData is the server's raw folder. A day is replayed: each minute
// of the schedule starts the server's programs and the client's snapcount
// at the same moment and waits for them, while the client registers
// tags, layout pages and a print list through the settings program's
// logic. The tables then hold what a day on the server alone with the
// same registrations leaves, and no log tells a failure.

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "platform/base/cp932.h"
#include "platform/process/program_folder.h"
#include "platform/process/spawn.h"
#include "platform/profile/profile.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "settings/layout_pages.h"
#include "settings/print_pages.h"
#include "settings/tag_browse.h"
#include "settings/tag_editor.h"
#include "tests/fault_harness.h"
#include "testsupport/pg_database.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using Tables = std::map<std::string, std::vector<std::string>>;

// The day replayed: the minutes after 07:00 on the 5th up to 07:00 on the
// 6th, so it ends on an hour the hourly run closes and holds the morning's
// printing of the 5th's report day.
const DateTime kStart = MakeDateTime(2024, 1, 5, 7, 0);
constexpr int kMinutes = 24 * 60;
const DateTime kPrintAt = MakeDateTime(2024, 1, 6, 6, 30);
// The programs start every 15th minute (fivecount, and snapcount on the
// client; halfcount at the half hours, 集計 at the hours): with fivecount
// every 5 minutes and snapcount every minute, as the plant runs them, the
// day took 2 min on the server alone and 13.5 min with the client on the
// loaded development machine, too long for the suite and longer still
// under the sanitizers.
constexpr int kEvery = 15;
// The collected tags, in TAG order as the raw records are.
const char* const kCollected[] = {"A_AVE", "I_NOW", "X_MAX"};

std::string At(DateTime t) { return FormatDateTime(t, "yyyy/mm/dd hh:nn:ss"); }

struct DayResult {
  Tables tables;
  std::map<std::string, std::string> server_files;  // LXLOG and CSV, by name
  std::string client_log;
  std::string output;  // what the programs wrote to standard output and error
  std::chrono::milliseconds took{};
};

VELMORI_TEST_NEEDS(TwoPcE2eTest, kServer);
class TwoPcE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
  }

  // Runs the day on a fresh server database; with `client` the client PC
  // takes part.
  DayResult ReplayDay(bool client);

  test::TempInstall root_{"two_pc"};
};

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    files[folder.filename().string() + "/" + e.path().filename().string()] =
        Cp932ToUtf8(ReadFile(e.path()));
  }
  return files;
}

// The settings program's work, as the engineer does it in its dialogs; the
// test's program folder is that of the PC whose settings program it is.
class SettingsProgram {
 public:
  SettingsProgram(const fs::path& folder, const std::string& uri)
      : previous_(ProgramFolder()), folder_(folder) {
    SetProgramFolderForTest(folder_);
    master_ = db::Place(uri).Open(kMasterSchema);
  }
  ~SettingsProgram() {
    master_->Close();
    SetProgramFolderForTest(previous_);
  }

  // 追加登録 of the tag editor, answered Yes.
  void AddTag(const std::string& name, int16_t collection, const std::string& formula = "") {
    TagEditor editor;
    CalcFormState calc;
    OpenTagEditor(editor, *master_, calc);
    ClearTagForm(editor.form);
    editor.form.tag_name = name;
    editor.form.upper_limit = "100000";
    editor.form.lower_limit = "-100000";
    editor.form.display_format.text = "0.00";
    editor.form.total_flag = editor.form.average_flag = true;
    editor.form.maximum_flag = editor.form.minimum_flag = true;
    editor.form.collection_kind = collection;
    if (!formula.empty()) {
      editor.form.calculated = true;
      calc.Memory = {"A_AVE", "I_NOW", "", "", "", ""};
      calc.formula = formula;
    }
    ScriptedMessages seam;
    seam.Answer(MsgResult::kYes);
    AddTagClicked(editor, calc, seam);
    CloseTagEditor(editor);
    EXPECT_EQ(seam.texts(), std::vector<std::string>{kAskAdd}) << name;
  }

  // 登録 of the layout editor: daily page `page`, its rows the tags named.
  void SaveDailyPage(int page, const std::string& title, const std::vector<std::string>& tags) {
    LayoutPage layout{.page = page, .title = title};
    for (size_t i = 0; i < tags.size(); ++i) {
      auto id = master_->OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                       db::RecordsetType::kSnapshot, {tags[i]});
      ASSERT_FALSE(id->Eof()) << tags[i];
      layout.tag_ids[i] = id->Field("TAG_ID").AsText();
      id->Close();
    }
    db::Transaction transaction(*master_);
    SaveLayoutPage(*master_, LayoutKind::kDaily, layout);
    transaction.Commit();
  }

  // The print list of the daily report: only `page`.
  void PrintOnlyDailyPage(const std::string& page) {
    PrintPagesState state;
    ScriptedMessages seam;
    ListSet(state, *master_);
    RemoveAllPrintPages(state);
    for (size_t i = 0; i < state.registered_pages.size(); ++i) {
      if (state.registered_pages[i] == page) state.registered_index = static_cast<int>(i);
    }
    AddPrintPage(state, seam);
    seam.Answer(MsgResult::kYes);
    RegisterPrintPages(state, *master_, seam);
    EXPECT_EQ(seam.texts(), std::vector<std::string>{kPrintPagesAskRegister});
  }

 private:
  fs::path previous_;
  fs::path folder_;
  std::unique_ptr<db::Database> master_;
};

DayResult TwoPcE2eTest::ReplayDay(bool client) {
  DayResult result;
  test::PgDatabase pg;
  const fs::path base = root_.Path(client ? "two" : "alone");
  const fs::path server = base / "server";
  const fs::path pc = base / "client";
  const std::string mkinstall = VELMORI_BIN_DIR "/mkinstall";
  EXPECT_EQ(Shell("'" + mkinstall + "' --database '" + pg.uri() + "' '" + server.string() +
                  "' >/dev/null"),
            0);
  if (client) {
    EXPECT_EQ(Shell("'" + mkinstall + "' --client '" + pg.uri() + "' --raw-data '" +
                    (server / "LX_RawData").string() + "' '" + pc.string() + "' >/dev/null"),
              0);
  }
  for (const fs::path& folder : {server, pc}) {
    const std::string ini = (folder / "VELMORI.ini").string();
    if (!fs::exists(ini)) continue;
    ProfileWriteString(ini, "File", "CsvOut", "1");
    ProfileWriteString(ini, "File", "Dir", (folder / "csv").string());
    ProfileWriteString(ini, "5MIN", "FLG", "1");
  }
  // The PC whose settings program registers.
  const fs::path engineer = client ? pc : server;

  // The plant's tags and the two raw days the engine wrote.
  {
    SettingsProgram settings(engineer, pg.uri());
    settings.AddTag("A_AVE", 1);
    settings.AddTag("I_NOW", 0);
    settings.AddTag("X_MAX", 2);
  }
  for (DateTime day : {MakeDateTime(2024, 1, 5), MakeDateTime(2024, 1, 6)}) {
    std::vector<RawRecordContent> records;
    for (const char* tag : kCollected) records.emplace_back(tag);
    for (int m = 0; m < 1440; ++m) {
      const int i = (day == kStart ? 0 : 1440) + m;
      records[0].values[m] = 10 + (i % 37) * 0.5;
      records[1].values[m] = 100 + i * 0.25;
      records[2].values[m] = (i * 7) % 53;
    }
    WriteRawDataFile(RawDataFilePath(server, day), records);
  }

  const fs::path output = base / "output.txt";
  const auto started = std::chrono::steady_clock::now();
  for (int minute = 1; minute <= kMinutes; ++minute) {
    const DateTime t = AddMinutes(kStart, minute);
    const int of_hour = ToCivil(t).minute;
    std::vector<std::pair<pid_t, std::string>> runs;
    const auto start = [&](const fs::path& program, DateTime now) {
      runs.emplace_back(fault::Start(program, At(now), "", output),
                        program.filename().string() + " " + At(now));
    };
    if (of_hour % kEvery == 0) {
      start(server / "fivecount", AddSeconds(t, 20));
      // The last minute closes the day's last hour: the next is not begun.
      if (client && minute < kMinutes) start(pc / "snapcount", AddSeconds(t, 10));
    }
    if (of_hour == 0) start(server / "集計", AddSeconds(t, 30));
    if (t == kPrintAt) start(server / "autoprint", t);

    // While they run, the engineer registers: a calculated tag at a minute
    // when no program reads the tags, layouts while the hourly run works,
    // the print list while the half-hour runs do.
    if (t == MakeDateTime(2024, 1, 5, 7, 17)) {
      SettingsProgram(engineer, pg.uri()).AddTag("Z_SUM", 0, "A+B");
    } else if (t == MakeDateTime(2024, 1, 5, 10, 0)) {
      SettingsProgram settings(engineer, pg.uri());
      settings.SaveDailyPage(1, "流量", {"A_AVE", "I_NOW"});
      settings.SaveDailyPage(2, "合計", {"X_MAX", "Z_SUM", "A_AVE"});
    } else if (t == MakeDateTime(2024, 1, 5, 12, 30)) {
      SettingsProgram(engineer, pg.uri()).PrintOnlyDailyPage("2");
    }

    if (runs.empty()) continue;
    for (const auto& [pid, what] : runs) EXPECT_EQ(fault::WaitAtMost(pid), 0) << what;
    // A half-hour run fivecount started ends before the next minute.
    EXPECT_TRUE(fault::WaitUntilEnded(server / "halfcount")) << At(t);
    if (::testing::Test::HasFailure()) break;
  }
  result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);

  result.output = ReadFile(output);
  result.tables = fault::Contents(pg);
  result.server_files = FilesIn(server / "LXLOG");
  if (fs::exists(server / "csv")) result.server_files.merge(FilesIn(server / "csv"));
  if (client) {
    for (const auto& [name, text] : FilesIn(pc / "LXLOG")) result.client_log += text;
    // On the client the aggregation programs end at once and write
    // nothing; its autoprint makes the server's files.
    const Tables before = fault::Contents(pg);
    for (const char* program : {"集計", "fivecount", "halfcount"}) {
      EXPECT_EQ(fault::Run(pc / program, "2024/01/06 07:05:30"), 0) << program;
      EXPECT_TRUE(fault::WaitUntilEnded(pc / program)) << program;
    }
    EXPECT_TRUE(fault::Contents(pg) == before);
    EXPECT_EQ(fault::Run(pc / "autoprint", At(kPrintAt)), 0);
    std::map<std::string, std::string> csv = FilesIn(pc / "csv");
    for (const auto& [name, text] : csv) EXPECT_EQ(result.server_files[name], text) << name;
    EXPECT_FALSE(csv.empty());
  }
  return result;
}

TEST_F(TwoPcE2eTest, AServerAndAClientOnOneDatabaseForADay) {
  const DayResult alone = ReplayDay(false);
  ASSERT_FALSE(HasFailure());
  const DayResult both = ReplayDay(true);
  std::printf("the day on the server alone: %lld ms; with the client: %lld ms\n",
              static_cast<long long>(alone.took.count()),
              static_cast<long long>(both.took.count()));

  // Every table, master and data, row for row.
  ASSERT_FALSE(alone.tables.empty());
  for (const auto& [table, rows] : alone.tables) EXPECT_EQ(both.tables.at(table), rows) << table;
  EXPECT_EQ(both.tables.size(), alone.tables.size());
  // The day was aggregated: both days' rows of the four tags (the
  // calculated one from its registration on), every slot run.
  EXPECT_EQ(alone.tables.at("data.d_ddat").size(), 2u * 4);
  EXPECT_GE(alone.tables.at("data.d_5dat").size(), 3u * 96);
  EXPECT_EQ(alone.tables.at("master.\"日報出力ページ\"").size(), 1u);

  // The server's logs and printed files are the same, and neither PC's
  // log tells a failure (a wait past the lock limit among them).
  EXPECT_EQ(both.server_files, alone.server_files);
  EXPECT_FALSE(alone.server_files.empty());
  for (const auto& [name, text] : both.server_files) {
    if (name.starts_with("LXLOG/")) {
      EXPECT_FALSE(fault::HasRunFailure(text)) << name << text;
    }
  }
  // The client's snapcount found the server's raw files through its link:
  // a missing day file would have been logged.
  EXPECT_EQ(both.client_log, "");
  // Nothing else is said but autoprint's line that the plant prints
  // nothing.
  const auto besides_printing_off = [](const std::string& output) {
    constexpr std::string_view kPrintingOff =
        "autoprint: printing is off ([Teiji] Flg is not 1): no sheet is printed\n";
    std::string rest = output;
    for (size_t at; (at = rest.find(kPrintingOff)) != std::string::npos;)
      rest.erase(at, kPrintingOff.size());
    return rest;
  };
  EXPECT_EQ(besides_printing_off(alone.output), "");
  EXPECT_EQ(besides_printing_off(both.output), "");
}

}  // namespace
}  // namespace velmori
