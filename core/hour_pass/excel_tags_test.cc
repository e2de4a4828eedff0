// EXCEL link tags through whole hourly runs against the real headless
// office: a small link workbook made through the spreadsheet layer, input
// tags written into it, result tags read back from the work copy, and the
// failure paths. Every office start costs seconds, so each test does much
// with few runs.

#include "core/hour_pass/excel_tags.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "hourly/hourly_run.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "testsupport/processes.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using test::TagSpec;
using Minutes = std::map<std::string, std::map<int, double>>;

constexpr std::chrono::milliseconds kNoPause{0};
const std::string kNull = "<null>";

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Processes whose command line mentions `marker`. The office keeps its
// profile beneath the program folder, so the plant's folder finds every
// office started for it, whoever started it.
int ProcessesMentioning(const std::string& marker) {
  return static_cast<int>(test::ProcessesMentioning(marker).size());
}

// Whether a process of the office's own program, mentioning `marker`, runs.
bool OfficeWorkerMentioning(const std::string& marker) {
  for (const test::RunningProcess& p : test::ProcessesMentioning(marker)) {
    if (p.name == "soffice.bin") return true;
  }
  return false;
}

VELMORI_TEST_NEEDS(ExcelTagsTest, kOffice);
class ExcelTagsTest : public ::testing::Test {
 protected:
  ExcelTagsTest() {
    // Message boxes go to the log and standard error, never to a screen
    // where nobody would close them.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    SetNowForTest(DateTime{-1});
    ShutDownOffice();
  }

  int RunAt(const std::string& now, const std::string& argument) {
    DateTime t;
    EXPECT_TRUE(ParseDateTime(now, &t)) << now;
    SetNowForTest(t);
    return RunHourlyAggregation(argument, kNoPause);
  }

  int64_t AddLinkTag(const TagSpec& spec, const std::string& cell_name, int ex_flg = 0) {
    const int64_t id = plant.AddTag(spec);
    plant.master().Execute("UPDATE M_TAG SET CellName = ?, ExFlg = ? WHERE TAG_ID = ?",
                           {cell_name, ex_flg, id});
    return id;
  }

  // The link workbook of the tests: inputs Flow_in, Heat_in, Star_in;
  // Result_out = Flow_in*2+Heat_in, Star_out = Star_in*10, an empty cell, a
  // word, a number too long for 12 characters and a number as text. The
  // office it took is ended, so a run's own starts can be counted.
  void MakeLinkWorkbook(const std::string& file = "Format.xls") {
    Workbook book = Workbook::Create();
    Worksheet sheet = book.FirstSheet();
    sheet.Rename("Ledrix");
    const char* names[][2] = {{"Flow_in", "B2"},    {"Heat_in", "B3"},  {"Star_in", "B4"},
                              {"Result_out", "C2"}, {"Star_out", "C3"}, {"Empty_out", "C4"},
                              {"Word_out", "C5"},   {"Big_out", "C6"},  {"Text_out", "C7"}};
    for (auto& n : names) book.DefineName(n[0], sheet, n[1]);
    sheet.SetNumber("Flow_in", 1);
    sheet.SetNumber("Heat_in", 2);
    sheet.SetNumber("Star_in", 7);
    sheet.SetFormula("Result_out", "=Flow_in*2+Heat_in");
    sheet.SetFormula("Star_out", "=Star_in*10");
    sheet.SetText("Word_out", "stopped");
    sheet.SetNumber("Big_out", 123456789012.5);
    sheet.SetText("Text_out", " 42.5 ");
    book.SaveAs(plant.Path("LX_Format/" + file));
    book.Close();
    ShutDownOffice();
  }

  double ReadNumber(const std::string& file, const std::string& cell) {
    Workbook book = Workbook::Open(plant.Path("LX_Format/" + file));
    const CellValue v = book.Sheet("Ledrix").Read(cell);
    EXPECT_EQ(v.kind, CellValue::Kind::kNumber) << file << " " << cell;
    return v.number;
  }

  // Raw minutes of the hour ending 11:00 on 2024/1/5.
  void WriteHour(const std::map<std::string, double>& values) {
    Minutes m;
    for (const auto& [tag, v] : values) PlantFixture::FillHour(m[tag], 11, v);
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
  }

  void SetEarlierCell(int64_t tag, const std::string& text) {
    plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                         {tag, "2024/1/5", text});
  }

  // An office told to quit takes a moment to be gone, longer on a loaded
  // machine: what counts is that none stays.
  int OfficesLeft() {
    test::WaitUntil([&] { return ProcessesMentioning(plant.folder().string()) == 0; },
                    test::kWaitLimit, std::chrono::milliseconds(100));
    return ProcessesMentioning(plant.folder().string());
  }

  PlantFixture plant;
};

TEST_F(ExcelTagsTest, InputsAreComputedByTheWorkbookIntoResultTags) {
  MakeLinkWorkbook();
  plant.SetConfig("EXCEL", "FileName", "");  // the default workbook name
  AddLinkTag({.name = "A_flow", .pattern = "0.00"}, "Flow_in", 1);
  AddLinkTag({.name = "B_heat"}, "Heat_in", 1);
  AddLinkTag({.name = "C_star", .min = 0, .max = 5}, "Star_in", 1);  // "*": not written
  AddLinkTag({.name = "D_nameless"}, "", 1);
  // Result tags; R1's range is exceeded, R7 has no cell name.
  const int64_t r1 = AddLinkTag({.name = "R1", .kind = 7, .min = 0, .max = 1}, "Result_out");
  const int64_t r2 = AddLinkTag({.name = "R2", .kind = 7, .pattern = "0"}, "Star_out");
  const int64_t r3 = AddLinkTag({.name = "R3", .kind = 7, .pattern = "0.00"}, "Empty_out");
  const int64_t r4 = AddLinkTag({.name = "R4", .kind = 7}, "Word_out");
  const int64_t r5 = AddLinkTag({.name = "R5", .kind = 7, .pattern = "0.000"}, "Big_out");
  const int64_t r6 = AddLinkTag({.name = "R6", .kind = 7}, "Text_out");
  const int64_t r7 = AddLinkTag({.name = "R7", .kind = 7}, "");
  WriteHour({{"A_flow", 12.5}, {"B_heat", 3}, {"C_star", 9}, {"D_nameless", 4}});
  SetEarlierCell(r4, "5.0");
  const std::size_t starts = OfficeStartCount();

  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);

  struct Expect {
    int64_t tag;
    const char* field;
    std::optional<std::string> text;
  };
  const Expect cases[] = {
      {r1, "DATA_11", "28.0"},              // 12.5 * 2 + 3, stored although out of range
      {r1, "TOTAL", "28.0"},                // summarised like any tag
      {r2, "DATA_11", "70"},                // the template's 7 stayed in Star_in
      {r3, "DATA_11", "0.00"},              // an empty cell is 0
      {r4, "DATA_11", "5.0"},               // a word: the earlier content stays
      {r5, "DATA_11", "123456789012.500"},  // longer than 12: kept whole
      {r6, "DATA_11", "42.5"},              // a number typed as text counts
      {r7, "DATA_11", kNull},               // no cell name: row made, cell untouched
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE(std::to_string(x.tag) + " " + x.field);
    EXPECT_EQ(plant.Cell("D_DDAT", x.tag, "2024/1/5", x.field), x.text);
  }
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(Occurrences(log, "EXCEL読込データエラー : CellName=Word_out ｴﾗｰ番号  13"), 1) << log;
  EXPECT_EQ(Occurrences(log, "EXCEL"), 1) << log;
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  EXPECT_EQ(OfficesLeft(), 0);

  // The work copy holds this hour's inputs as numbers; the link workbook
  // is as it was.
  EXPECT_EQ(ReadNumber("workFormat.xls", "Flow_in"), 12.5);
  EXPECT_EQ(ReadNumber("workFormat.xls", "Heat_in"), 3);
  EXPECT_EQ(ReadNumber("workFormat.xls", "Star_in"), 7);
  EXPECT_EQ(ReadNumber("Format.xls", "Flow_in"), 1);
  ShutDownOffice();

  // Without input tags the work copy stays as it is and is read again.
  plant.master().Execute("UPDATE M_TAG SET ExFlg = 0");
  const auto written = fs::last_write_time(plant.Path("LX_Format/workFormat.xls"));
  ASSERT_EQ(RunAt("2024/01/05 12:30:00", "2024/01/05 12:00:00"), 0);
  EXPECT_EQ(fs::last_write_time(plant.Path("LX_Format/workFormat.xls")), written);
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "DATA_12"), "28.0");
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "TOTAL"), "56.0");
  EXPECT_EQ(OfficesLeft(), 0);
}

TEST_F(ExcelTagsTest, MissingLinkWorkbookIsToldAndTheRunGoesOn) {
  plant.SetConfig("EXCEL", "FileName", "Link.xls");
  plant.Write("LX_Format/workLink.xls", "an old work copy");
  const int64_t a = AddLinkTag({.name = "A_flow"}, "Flow_in", 1);
  const int64_t r1 = AddLinkTag({.name = "R1", .kind = 7}, "Result_out");
  const int64_t r2 = AddLinkTag({.name = "R2", .kind = 7}, "Star_out");
  WriteHour({{"A_flow", 12.5}});
  SetEarlierCell(r1, "5.0");
  const std::size_t starts = OfficeStartCount();

  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);

  EXPECT_FALSE(fs::exists(plant.Path("LX_Format/workLink.xls")));
  const std::string log = plant.TodaysLogText();
  const size_t format = log.find("EXCELフォーマットファイルがありません。");
  const size_t copy = log.find("書込済みEXCELファイルがありません。");
  ASSERT_NE(format, std::string::npos) << log;
  ASSERT_NE(copy, std::string::npos) << log;
  EXPECT_LT(format, copy);
  // Once for the pass, not once per result tag.
  EXPECT_EQ(Occurrences(log, "書込済みEXCELファイルがありません。"), 1) << log;
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "TOTAL"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", r2, "2024/1/5", "DATA_11"), kNull);
  // The run went on to its roll-ups.
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_11"), "12.5");
  EXPECT_NE(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), std::nullopt);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(OfficeStartCount(), starts);  // nothing needed an office
}

TEST_F(ExcelTagsTest, FailuresAreLoggedOnceAndLeaveNoOffice) {
  MakeLinkWorkbook();
  // A cell name the sheet lacks ends the writing pass at that tag: the
  // tag after it is not written and no work copy is saved.
  AddLinkTag({.name = "A0_bad"}, "Nowhere_in", 1);
  const int64_t a = AddLinkTag({.name = "A_flow"}, "Flow_in", 1);
  const int64_t r1 = AddLinkTag({.name = "R1", .kind = 7}, "Result_out");
  const int64_t r2 = AddLinkTag({.name = "R2", .kind = 7}, "Star_out");
  WriteHour({{"A0_bad", 1}, {"A_flow", 12.5}});
  SetEarlierCell(r1, "5.0");
  plant.Write("LX_Format/workFormat.xls", "an old work copy");
  std::size_t starts = OfficeStartCount();

  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);

  std::string log = plant.TodaysLogText();
  EXPECT_EQ(Occurrences(log,
                        "EXCEL書込データエラー : CellName=Nowhere_in ｴﾗｰ番号  1004Spreadsheet "
                        "でｴﾗｰが発生しました。\r"),
            1)
      << log;
  EXPECT_EQ(Occurrences(log, "書込済みEXCELファイルがありません。"), 1) << log;
  EXPECT_FALSE(fs::exists(plant.Path("LX_Format/workFormat.xls")));
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", r2, "2024/1/5", "DATA_11"), kNull);
  EXPECT_NE(plant.Cell("D_MDAT", a, "2024/1", "DATA_5"), std::nullopt);
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  EXPECT_EQ(OfficesLeft(), 0);

  // A work copy that is no workbook with the sheet: one line naming the
  // first result tag's cell, the rest keep their cells.
  plant.master().Execute("UPDATE M_TAG SET ExFlg = 0");
  plant.Write("LX_Format/workFormat.xls", "not a workbook");
  starts = OfficeStartCount();
  ASSERT_EQ(RunAt("2024/01/05 12:30:00", "2024/01/05 12:00:00"), 0);
  log = plant.TodaysLogText();
  EXPECT_EQ(Occurrences(log, "EXCEL読込データエラー : CellName=Result_out ｴﾗｰ番号  9"), 1) << log;
  EXPECT_EQ(Occurrences(log, "EXCEL読込データエラー"), 1) << log;
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "DATA_12"), kNull);
  EXPECT_EQ(plant.Cell("D_DDAT", r2, "2024/1/5", "DATA_12"), kNull);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  EXPECT_EQ(OfficesLeft(), 0);
}

// The passes on their own, as the current-point run calls them: stored
// texts written as they are, log lines marked as that program's. A save
// that fails after the last input tag names no cell.
TEST_F(ExcelTagsTest, CurrentPointOptionsWriteTextsAndMarkTheirLines) {
  MakeLinkWorkbook();
  const int64_t a = AddLinkTag({.name = "A_flow", .pattern = "0.00"}, "Flow_in", 1);
  AddLinkTag({.name = "R4", .kind = 7}, "Word_out");
  plant.data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_11) VALUES (?, ?, ?)",
                       {a, "2024/1/5", "12.50"});
  auto tags = plant.master().OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG",
                                           db::RecordsetType::kSnapshot);
  auto rows = plant.data().OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = ?",
                                         db::RecordsetType::kDynaset, {"2024/1/5"});
  AggregationRun run;
  run.master = &plant.master();
  run.data = &plant.data();
  run.tag_cursor = tags.get();
  run.periods.day_key = "2024/1/5";
  run.periods.hour_slot = 11;
  const ExcelLinkOptions options{.write_stored_text = true, .log_prefix = "現時点"};

  WriteExcelInputTags(run, *rows, options);
  ProcessExcelResultTags(run, *rows, options);
  EXPECT_FALSE(OfficeRunning());
  {
    Workbook copy = Workbook::Open(plant.Path("LX_Format/workFormat.xls"));
    const CellValue flow = copy.Sheet("Ledrix").Read("Flow_in");
    EXPECT_EQ(flow.kind, CellValue::Kind::kText);
    EXPECT_EQ(flow.text, "12.50");
  }
  ShutDownOffice();

  // The work copy's folder is a file: saving fails after the last tag.
  plant.Write("LX_Format/worksub", "");
  fs::create_directories(plant.Path("LX_Format/sub"));
  fs::copy_file(plant.Path("LX_Format/Format.xls"), plant.Path("LX_Format/sub/Format.xls"));
  plant.SetConfig("EXCEL", "FileName", "sub/Format.xls");
  WriteExcelInputTags(run, *rows, options);
  EXPECT_FALSE(OfficeRunning());
  EXPECT_EQ(OfficesLeft(), 0);

  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(Occurrences(log, "現時点EXCEL読込データエラー : CellName=Word_out ｴﾗｰ番号  13"), 1)
      << log;
  EXPECT_EQ(Occurrences(log, "現時点EXCEL書込データエラー : CellName= ｴﾗｰ番号  1004Spreadsheet"), 1)
      << log;
  EXPECT_NE(log.find("worksub/Format.xls"), std::string::npos) << log;
}

TEST_F(ExcelTagsTest, TheBuiltProgramLeavesNoOfficeBehindButItsProfile) {
  MakeLinkWorkbook();
  AddLinkTag({.name = "A_flow"}, "Flow_in", 1);
  AddLinkTag({.name = "B_heat"}, "Heat_in", 1);
  const int64_t r1 = AddLinkTag({.name = "R1", .kind = 7}, "Result_out");
  WriteHour({{"A_flow", 10}, {"B_heat", 1.5}});
  fs::copy_file(VELMORI_BIN_DIR "/集計", plant.Path("集計"));
  plant.CloseDatabases();

  // Two runs one after the other: the second's office starts on the
  // profile the first one left, which is kept beneath the run folder.
  for (int run = 0; run < 2; ++run) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY VELMORI_NOW='2024/01/05 11:30:00' '" +
        plant.Path("集計").string() + "' 2024/01/05 11:00:00";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(OfficesLeft(), 0);
    EXPECT_TRUE(fs::is_directory(plant.Path("run/office-集計-1/user")));
    EXPECT_FALSE(fs::exists(plant.Path("run/office-集計-2")));
  }

  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", r1, "2024/1/5", "DATA_11"), "21.5");
}

// 集計 killed while its office is up: the office, with every process it
// started, ends with it rather than at the next run.
TEST_F(ExcelTagsTest, TheOfficeEndsWithTheProgramThatWasKilled) {
  MakeLinkWorkbook();
  AddLinkTag({.name = "A_flow"}, "Flow_in", 1);
  AddLinkTag({.name = "R1", .kind = 7}, "Result_out");
  // Rows enough that the hour's pauses keep the run going for seconds
  // after its office has come up.
  for (int i = 0; i < 400; ++i) plant.AddTag({.name = "P" + std::to_string(1000 + i)});
  WriteHour({{"A_flow", 10}});
  fs::copy_file(VELMORI_BIN_DIR "/集計", plant.Path("集計"));
  plant.CloseDatabases();

  const std::string program = plant.Path("集計").string();
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("VELMORI_NOW", "2024/01/05 11:30:00", 1);
    execl(program.c_str(), program.c_str(), "2024/01/05", "11:00:00", nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  bool ended = false;
  const bool up = test::WaitUntil([&] {
                    if (OfficeWorkerMentioning(plant.folder().string())) return true;
                    ended = waitpid(pid, &status, WNOHANG) == pid;
                    return ended;
                  }) &&
                  !ended;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(up) << "the office never came up";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(OfficesLeft(), 0);
  plant.ReopenDatabases();
}

// Without the office installed: a run with link tags says once that they
// need it and goes on with its other tags; a run without says nothing.
class ExcelTagsWithoutOfficeTest : public ExcelTagsTest {
 protected:
  ExcelTagsWithoutOfficeTest() { SetOfficeProgramForTest(plant.Path("no-office").string()); }
  ~ExcelTagsWithoutOfficeTest() override { SetOfficeProgramForTest(""); }
};

TEST_F(ExcelTagsWithoutOfficeTest, ARunWithLinkTagsSaysOnceThatTheyNeedIt) {
  const std::string needed(kNoOfficeMessage);
  plant.Write("LX_Format/Format.xls", "a link workbook");
  const int64_t plain = plant.AddTag({.name = "P_flow"});
  WriteHour({{"P_flow", 3}});
  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);
  EXPECT_EQ(plant.TodaysLogText().find(needed), std::string::npos) << plant.TodaysLogText();

  AddLinkTag({.name = "A_flow"}, "Flow_in", 1);
  AddLinkTag({.name = "R1", .kind = 7}, "Result_out");
  AddLinkTag({.name = "R2", .kind = 7}, "Star_out");
  ASSERT_EQ(RunAt("2024/01/05 11:30:00", "2024/01/05 11:00:00"), 0);
  const std::string log = plant.TodaysLogText();
  EXPECT_EQ(Occurrences(log, needed), 1) << log;
  EXPECT_NE(log.find(plant.Path("no-office").string()), std::string::npos) << log;
  EXPECT_EQ(plant.Cell("D_DDAT", plain, "2024/1/5", "DATA_11"), "3.0");
  EXPECT_EQ(OfficeStartCount(), 0u);
}

}  // namespace
}  // namespace velmori
