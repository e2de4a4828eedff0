/*
 * Drives the printing and storage dialog's opening and registration through a temporary install
 * whose VELMORI.ini holds CP932 text with CRLF lines, recording which keys are read and written.
 * The tests cover the values a missing key shows, a byte-identical round trip of a full profile,
 * and the rule that only zero turns a flag off. They also cover how a stored printer missing from
 * the platform list is kept, and the refusals that write nothing: an unnamed backup, an unchosen
 * required list, a line break or an overlong backup name, and a no to the question.
 */
#include "settings/print_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/cp932.h"
#include "settings/testing/recording_config_file.h"
#include "settings/testing/written_keys.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using Writes = test::ConfigWrites;
using test::KeysOf;
using test::WrittenFor;

// The keys of every row of PrintStorageKeys, in table order, to compare with what was read or
// written.
std::vector<std::string> TableKeys() { return test::TableKeys(PrintStorageKeys()); }

// Joins the lines with CRLF and converts the UTF-8 text to CP932, so the result can be compared
// byte for byte with the file the registration writes.
std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Utf8ToCp932(text);
}

const std::vector<std::string> kQueues = {"Office_Laser", "cups-pdf"};

class PrintStorageTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& printers = kQueues) {
    OpenPrintStorage(state_, file_, printers);
  }
  bool Register() { return RegisterPrintStorage(state_, file_, seam_); }
  std::string Ini() const { return install_.Read("VELMORI.ini"); }
  void SetIni(std::initializer_list<std::string> lines) {
    install_.Write("VELMORI.ini", FileText(lines));
  }
  // `lines` and every key of the table they lack (test::WithEveryKey).
  void SetIniWithEveryKey(const std::vector<std::string>& lines) {
    // A fresh state opened with no stored values holds what each missing key shows. WithEveryKey
    // uses it to add the keys `lines` lacks, so the file starts complete and a round trip can
    // compare it byte for byte.
    PrintStorageState fresh;
    test::RecordingConfigFile empty;
    // The file is removed first so that the fresh opening finds no stored value.
    std::filesystem::remove(install_.Path("VELMORI.ini"));
    OpenPrintStorage(fresh, empty, kQueues);
    install_.Write("VELMORI.ini", FileText(test::WithEveryKey(lines, PrintStorageKeys(), fresh)));
  }

  test::TempInstall install_;
  test::RecordingConfigFile file_;
  ScriptedMessages seam_;
  PrintStorageState state_;
};

TEST_F(PrintStorageTest, AnEmptyProfile) {
  Open();
  EXPECT_EQ(file_.reads, TableKeys());  // every row once, in table order
  EXPECT_EQ(state_.printer.entries, (std::vector<std::string>{"", "Office_Laser", "cups-pdf"}));
  // Entry 0 is the blank one, chosen when no printer is stored.
  EXPECT_EQ(state_.printer.chosen, 0);
  EXPECT_EQ(state_.paper_size.entries,
            (std::vector<std::string>{"A4", "A3", "B4", "B5", "15", "10"}));
  EXPECT_EQ(state_.print_hour.entries.size(), 24u);
  EXPECT_EQ(state_.keep_years.entries.back(), "10");
  // A missing key: the flags on, the lists on their documented defaults.
  EXPECT_EQ(state_.keep_years.Text(), "10");
  EXPECT_EQ(state_.paper_size.Text(), "A4");
  EXPECT_EQ(state_.print_hour.Text(), "0");
  EXPECT_EQ(state_.backup_keep_years.Text(), "10");
  EXPECT_TRUE(state_.timed_print && state_.backup_enabled && state_.print_daily &&
              state_.print_monthly && state_.print_yearly && state_.weather_column);
  EXPECT_EQ(state_.backup_path, "");

  // The backup is on and names no file: every hourly run would fail at its
  // backup step, so the registration is refused and nothing is written.
  EXPECT_FALSE(Register());
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"ﾊﾞｯｸｱｯﾌﾟする場合はﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名を指定して下さい。"}));
  // The refusal notice shows under the title 確認.
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  state_.backup_path = "   ";  // read back as empty
  EXPECT_FALSE(Register());
  // Neither refusal wrote a key or created the file.
  EXPECT_TRUE(file_.writes.empty());
  EXPECT_FALSE(std::filesystem::exists(install_.Path("VELMORI.ini")));

  // Switched off, it registers every key, in order.
  state_.backup_enabled = false;
  state_.backup_path = "";
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  // Only now is the confirmation question shown; both refusals came before it.
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  EXPECT_EQ(KeysOf(file_.writes), TableKeys());
  // These are the values written for an untouched profile: flags as 1 or 0, each list's default
  // text, and empty text for the backup name and the blank printer entry.
  const Writes fresh = {
      {"[DB] Hozon", "10"},    {"[Print] Size", "A4"},  {"[Teiji] Flg", "1"},
      {"[Teiji] Hour", "0"},   {"[BackUpDB] Flg", "0"}, {"[BackUpDB] Hozon", "10"},
      {"[BackUpDB] Name", ""}, {"[Nippou] Teiji", "1"}, {"[Geppou] Teiji", "1"},
      {"[Nenpou] Teiji", "1"}, {"[Printer] Drv", ""},   {"[Tenki] Flg", "1"}};
  for (const auto& [key, value] : fresh) EXPECT_EQ(WrittenFor(file_.writes, key), value) << key;
  // The file holds exactly the written keys, rendered as CP932 lines.
  EXPECT_EQ(Ini(), FileText(test::FileOf(file_.writes)));
}

TEST_F(PrintStorageTest, AFullProfileRoundTrips) {
  // [DB] Name and [Nippou] Hour belong to no row of the table, and the unchanged file after
  // registering shows that such keys survive.
  SetIniWithEveryKey({"[DB]",         "Name=",    "Hozon=3", "[Print]",
                      "Size=A3",      "[Teiji]",  "Flg=0",   "Hour=7",
                      "[BackUpDB]",   "Flg=1",    "Hozon=5", "Name=/mnt/バックアップ/LXData.mdb",
                      "[Nippou]",     "Hour=8",   "Teiji=0", "[Geppou]",
                      "Teiji=1",      "[Nenpou]", "Teiji=0", "[Printer]",
                      "Drv=cups-pdf", "[Tenki]",  "Flg=0"});
  const std::string before = Ini();
  Open();
  EXPECT_EQ(state_.keep_years.Text(), "3");
  EXPECT_EQ(state_.paper_size.Text(), "A3");
  EXPECT_FALSE(state_.timed_print);
  EXPECT_EQ(state_.print_hour.Text(), "7");
  EXPECT_TRUE(state_.backup_enabled);
  EXPECT_EQ(state_.backup_keep_years.Text(), "5");
  EXPECT_EQ(state_.backup_path, "/mnt/バックアップ/LXData.mdb");
  EXPECT_FALSE(state_.print_daily);
  EXPECT_TRUE(state_.print_monthly);
  EXPECT_FALSE(state_.print_yearly);
  // cups-pdf is entry 2, after the blank entry and Office_Laser.
  EXPECT_EQ(state_.printer.chosen, 2);
  EXPECT_FALSE(state_.weather_column);
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(Register());
  EXPECT_EQ(KeysOf(file_.writes), TableKeys());
  // Registering exactly what was read leaves the file byte for byte as it was.
  EXPECT_EQ(Ini(), before);
}

TEST_F(PrintStorageTest, FlagsAreOffOnlyForZero) {
  // Only "0" turns a flag off: "1", "2" and an empty value all show it on, and registering writes
  // each of them back as 1.
  for (const char* stored : {"0", "1", "2", ""}) {
    SCOPED_TRACE(stored);
    const std::string flag = std::string("Flg=") + stored;
    const std::string teiji = std::string("Teiji=") + stored;
    // A backup name is given so that, in the rounds where the backup flag is on, the registration
    // is not refused.
    SetIni({"[Teiji]", flag, "[BackUpDB]", flag, "Name=/b.mdb", "[Nippou]", teiji, "[Geppou]",
            teiji, "[Nenpou]", teiji, "[Tenki]", flag});
    Open();
    const bool on = std::string(stored) != "0";
    for (bool shown : {state_.timed_print, state_.backup_enabled, state_.print_daily,
                       state_.print_monthly, state_.print_yearly, state_.weather_column}) {
      EXPECT_EQ(shown, on);
    }
    file_.writes.clear();
    seam_.Answer(MsgResult::kYes);
    ASSERT_TRUE(Register());
    for (const auto& [key, value] : file_.writes) {
      if (key.ends_with("Flg") || key.ends_with("Teiji")) {
        EXPECT_EQ(value, on ? "1" : "0") << key;
      }
    }
  }
}

TEST_F(PrintStorageTest, AStoredPrinterIsKeptEvenWhenNotListed) {
  const struct {
    std::string stored;
    std::vector<std::string> queues;
    int chosen;
    std::vector<std::string> entries;
  } cases[] = {
      {"Office_Laser", kQueues, 1, {"", "Office_Laser", "cups-pdf"}},
      {"", kQueues, 0, {"", "Office_Laser", "cups-pdf"}},
      // Gone from the list: kept as an entry of its own, never the last
      // printer of the list.
      {"Old_Laser", kQueues, 3, {"", "Office_Laser", "cups-pdf", "Old_Laser"}},
      {"office_laser", kQueues, 3, {"", "Office_Laser", "cups-pdf", "office_laser"}},
      {"Old_Laser", {}, 1, {"", "Old_Laser"}},
      {"/srv/plant/pdf", kQueues, 3, {"", "Office_Laser", "cups-pdf", "/srv/plant/pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The section is spelt [printer] while the key is [Printer] Drv, so the section is found
    // regardless of case. The printer name itself must match a queue exactly, which is why
    // office_laser becomes an entry of its own. Flg=0 keeps the unnamed backup from refusing the
    // registration.
    SetIni({"[BackUpDB]", "Flg=0", "[printer]", "Drv=" + c.stored});
    Open(c.queues);
    EXPECT_EQ(state_.printer.entries, c.entries);
    EXPECT_EQ(state_.printer.chosen, c.chosen);
    file_.writes.clear();
    seam_.Answer(MsgResult::kYes);
    ASSERT_TRUE(Register());
    // The stored name comes back unchanged whether it was listed, blank or missing from the
    // queues.
    EXPECT_EQ(WrittenFor(file_.writes, "[Printer] Drv"), c.stored);
    // The file keeps its own spelling of the section.
    EXPECT_NE(Ini().find("[printer]\r\nDrv=" + c.stored + "\r\n"), std::string::npos);
  }
  // A second opening lists the platform's printers afresh.
  Open({"New"});
  // The old queues are gone, and the printer stored by the last case is appended after the fresh
  // list.
  EXPECT_EQ(state_.printer.entries, (std::vector<std::string>{"", "New", "/srv/plant/pdf"}));
}

// The retentions and the paper size cannot be empty: the batch programs
// need them. A stored value the list does not offer shows no choice
// (registering must not change it unasked), and the registration then asks
// for one, list by list in the order of the keys.
TEST_F(PrintStorageTest, ListsTheBatchProgramsNeedMustHoldAChoice) {
  // Each stored value lies outside its list: the years run 1 to 10, the hours 0 to 23, and A5 is
  // not an offered size.
  SetIni({"[DB]", "Hozon=15", "[BackUpDB]", "Flg=0", "Hozon=0", "[Print]", "Size=A5", "[Teiji]",
          "Hour=24"});
  Open();
  EXPECT_EQ(state_.keep_years.chosen, -1);
  EXPECT_EQ(state_.backup_keep_years.chosen, -1);
  EXPECT_EQ(state_.paper_size.chosen, -1);
  EXPECT_EQ(state_.print_hour.chosen, -1);
  const struct {
    const char* notice;
    PickList PrintStorageState::*list;
    const char* choice;
  } asked[] = {
      {"保存年数を選択して下さい。", &PrintStorageState::keep_years, "10"},
      {"用紙ｻｲｽﾞを選択して下さい。", &PrintStorageState::paper_size, "B4"},
      {"時間を選択して下さい。", &PrintStorageState::print_hour, "6"},
      {"ﾊﾞｯｸｱｯﾌﾟ保存年数を選択して下さい。", &PrintStorageState::backup_keep_years, "1"},
  };
  // Each pass is refused with the notice for the first list still unchosen and writes nothing.
  // Choosing that list lets the next pass stop at the following one, in key order.
  for (const auto& a : asked) {
    seam_.Clear();
    EXPECT_FALSE(Register());
    EXPECT_EQ(seam_.texts(), std::vector<std::string>{a.notice});
    EXPECT_TRUE(file_.writes.empty()) << a.notice;
    ASSERT_TRUE((state_.*a.list).Choose(a.choice));
  }

  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  // With all four lists chosen, the question is asked and every key is written, the new choices
  // among them.
  ASSERT_TRUE(Register());
  EXPECT_EQ(WrittenFor(file_.writes, "[Print] Size"), "B4");
  EXPECT_EQ(WrittenFor(file_.writes, "[Teiji] Hour"), "6");
}

TEST_F(PrintStorageTest, NoAndLineBreaksWriteNothing) {
  SetIni({"[BackUpDB]", "Flg=1", "Name=/b.mdb"});
  const std::string before = Ini();
  Open();
  // A name holding CRLF is refused with its own notice, before the question is asked.
  state_.backup_path = "/b.mdb\r\n[SERVER]\r\nFLG=1";
  EXPECT_FALSE(Register());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名に改行は使えません。"}));
  // Longer than the programs read [BackUpDB] Name.
  seam_.Clear();
  // The slash and ".mdb" make the name five bytes longer than kDatabasePlaceBytes.
  state_.backup_path = "/" + std::string(kDatabasePlaceBytes, 'b') + ".mdb";
  EXPECT_FALSE(Register());
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{
                "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名は4096バイト以内の、シフトJISで書ける文字だけにして下さい。"}));
  state_.backup_path = "/c.mdb";
  // Every check now passes, so the question is asked, and answering no returns false.
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(Register());
  EXPECT_TRUE(seam_.done());
  EXPECT_TRUE(file_.writes.empty());
  // Neither the refusals nor the no changed the file.
  EXPECT_EQ(Ini(), before);
}

}  // namespace
}  // namespace velmori
