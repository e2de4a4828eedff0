/*
 * Checks the key-table helpers that turn stored configuration text into what a dialog shows, and
 * then refuse, write and load a form's fields. The first tests give ShownFlag, ShownText,
 * ShownNumber and ShowEntry a stored text and compare the shown value. The later ones build a
 * three-row KeyRow table over Sample and run RefusalOf, WriteKeys and LoadKeys against a
 * RecordingConfigFile inside a TempInstall. They then read back VELMORI.ini and the texts that
 * ScriptedMessages collected.
 */
#include "settings/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/testing/recording_config_file.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

// Each flag mode reads its text exactly. kOnWhenOne is on only for "1", so "01" is off.
// kOffWhenZero is off only for "0", so empty and "00" stay on. kOnWhenNonZero is on only for a
// nonzero whole number, so "x" and "0.4" are off.
TEST(KeyTableTest, HowAStoredTextShows) {
  const struct {
    Shown shown;
    std::string stored;
    bool on;
  } flags[] = {
      {Shown::kOnWhenOne, "1", true},        {Shown::kOnWhenOne, "01", false},
      {Shown::kOnWhenOne, "2", false},       {Shown::kOnWhenOne, "", false},
      {Shown::kOffWhenZero, "0", false},     {Shown::kOffWhenZero, "1", true},
      {Shown::kOffWhenZero, "2", true},      {Shown::kOffWhenZero, "", true},
      {Shown::kOffWhenZero, "00", true},     {Shown::kOnWhenNonZero, "1", true},
      {Shown::kOnWhenNonZero, "2", true},    {Shown::kOnWhenNonZero, "0", false},
      {Shown::kOnWhenNonZero, "", false},    {Shown::kOnWhenNonZero, "x", false},
      {Shown::kOnWhenNonZero, "0.4", false},
  };
  for (const auto& f : flags) {
    EXPECT_EQ(ShownFlag(f.shown, f.stored), f.on) << static_cast<int>(f.shown) << " '" << f.stored;
  }

  const struct {
    Shown shown;
    std::string stored;
    std::string text;
  } texts[] = {
      {Shown::kText, "", ""},
      {Shown::kText, " a b ", " a b "},
      {Shown::kTextOr, "", "fb"},
      {Shown::kTextOr, "x", "x"},
      {Shown::kWholeNumberOr, "10.5", "10"},  // halves to the even neighbour
      {Shown::kWholeNumberOr, "11.5", "12"},
      {Shown::kWholeNumberOr, "-3", "-3"},
      {Shown::kWholeNumberOr, "", "fb"},
      {Shown::kWholeNumberOr, "12pt", "fb"},
      {Shown::kWholeNumberOr, "99999999999", "fb"},  // beyond 32 bits
  };
  for (const auto& t : texts) {
    EXPECT_EQ(ShownText(t.shown, t.stored, "fb"), t.text) << "'" << t.stored << "'";
  }

  EXPECT_EQ(ShownNumber(Shown::kNumberOr, "-2147483633", "0", 0), -2147483633);
  EXPECT_EQ(ShownNumber(Shown::kNumberOr, "255", "0", 0), 255);
  // The fallback is itself text read as a number: "red" yields the parsed -2147483633.
  // "4294967295", past the int32 maximum, yields the fallback 7.
  EXPECT_EQ(ShownNumber(Shown::kNumberOr, "red", "-2147483633", 0), -2147483633);
  EXPECT_EQ(ShownNumber(Shown::kNumberOr, "4294967295", "7", 0), 7);
  // kCountUpTo with a limit of 4 keeps 0 through 4 and shows 0 for anything else: past the limit
  // (5), negative, empty or not a number.
  for (const auto& [stored, count] : std::vector<std::pair<std::string, int32_t>>{
           {"0", 0}, {"4", 4}, {"2", 2}, {"5", 0}, {"-1", 0}, {"", 0}, {"zwei", 0}}) {
    EXPECT_EQ(ShownNumber(Shown::kCountUpTo, stored, "0", 4), count) << stored;
  }
}

TEST(KeyTableTest, ListEntries) {
  PickList hours{NumberEntries(1, 24)};
  ASSERT_EQ(hours.entries.size(), 24u);
  EXPECT_EQ(hours.entries.front(), "1");
  EXPECT_EQ(hours.Text(), "");  // nothing chosen yet

  ShowEntry(hours, Shown::kEntry, "8", "1");
  EXPECT_EQ(hours.Text(), "8");
  ShowEntry(hours, Shown::kEntry, "", "1");  // missing: the fallback
  EXPECT_EQ(hours.Text(), "1");
  // kEntry matches the stored text against the entries exactly. "08", "8.0" and " 8" name no entry
  // though they read as 8, and "25" and "0" lie outside 1..24. So the earlier choice is dropped
  // and chosen becomes -1.
  for (const char* stored : {"08", "25", "0", "8.0", " 8"}) {
    ShowEntry(hours, Shown::kEntry, stored, "1");  // no entry: no choice
    EXPECT_EQ(hours.chosen, -1) << stored;
    EXPECT_EQ(hours.Text(), "");
  }

  // kEntryOrOwn matches the same way, but a text with no entry is appended to the list and chosen.
  // The empty first entry matches an empty stored text.
  PickList printers{{"", "lp0", "Office"}};
  ShowEntry(printers, Shown::kEntryOrOwn, "Office", "");
  EXPECT_EQ(printers.chosen, 2);
  ShowEntry(printers, Shown::kEntryOrOwn, "", "");
  EXPECT_EQ(printers.chosen, 0);
  ShowEntry(printers, Shown::kEntryOrOwn, "office", "");  // letter case counts
  EXPECT_EQ(printers.entries, (std::vector<std::string>{"", "lp0", "Office", "office"}));
  EXPECT_EQ(printers.Text(), "office");
}

struct Sample {
  bool flag = false;
  std::string text;
  PickList list{{"a", "b"}};
};

constexpr ConfigKey kSampleFlag{"S", "Flag", "", "0", "a flag", "test", "test"};
constexpr ConfigKey kSampleText{"S", "Text", "", "", "a text", "test", "test"};
constexpr ConfigKey kSampleList{"S", "List", "", "b", "a choice", "test", "test"};

// Rows in the order they are read and written. The text row writes "none" when its field is empty.
// The list row is refused while nothing is chosen.
const KeyRow<Sample> kSampleKeys[] = {
    {.config = &kSampleFlag, .label = "フラグ", .field = &Sample::flag, .shown = Shown::kOnWhenOne},
    {.config = &kSampleText,
     .label = "テキスト",
     .field = &Sample::text,
     .shown = Shown::kText,
     .written_when_empty = "none"},
    {.config = &kSampleList,
     .label = "リスト",
     .field = &Sample::list,
     .shown = Shown::kEntry,
     .choice_required = true},
};

TEST(KeyTableTest, RefusesALineBreakOrAMissingChoiceNamingTheBox) {
  Sample s;
  s.list.chosen = 0;
  EXPECT_EQ(RefusalOf<Sample>(kSampleKeys, s), std::nullopt);
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL in "x\0y", so a NUL is refused just like a carriage return
  // or line feed, with the message built on the row's label.
  for (const std::string& text : {"a\nb"s, "a\r"s, "\r\n"s, "x\0y"s}) {
    s.text = text;
    EXPECT_EQ(RefusalOf<Sample>(kSampleKeys, s), "テキストに改行は使えません。");
  }
  s.text = "ok";
  s.list.chosen = -1;
  EXPECT_EQ(RefusalOf<Sample>(kSampleKeys, s), "リストを選択して下さい。");
  // The first row in table order is named.
  s.text = "a\nb";
  // Both rows now fail. The text row comes first in kSampleKeys, so its message is returned
  // instead of the missing choice.
  EXPECT_EQ(RefusalOf<Sample>(kSampleKeys, s), "テキストに改行は使えません。");
}

TEST(KeyTableTest, WritesEveryRowInOrderAndTellsTheKeysNotWritten) {
  test::TempInstall install;
  test::RecordingConfigFile file;
  ScriptedMessages seam;
  Sample s;
  s.flag = true;
  s.list.chosen = 1;
  WriteKeys<Sample>(kSampleKeys, s, file, seam);
  EXPECT_TRUE(seam.asked().empty());
  // The first write puts every row in table order, each line ended by CRLF, with the empty text
  // written as "none".
  EXPECT_EQ(install.Read("VELMORI.ini"), "[S]\r\nFlag=1\r\nText=none\r\nList=b\r\n");

  // A key that is refused does not stop the others; the engineer is told
  // which key was not written.
  file.refused = "[S] Text";
  s.flag = false;
  s.text = "x";
  WriteKeys<Sample>(kSampleKeys, s, file, seam);
  // Text keeps the "none" of the first write because its key is refused, while Flag and List still
  // take their new values. The refusal reaches the seam as one message naming "[S] Text".
  EXPECT_EQ(install.Read("VELMORI.ini"), "[S]\r\nFlag=0\r\nText=none\r\nList=b\r\n");
  EXPECT_EQ(seam.texts(),
            (std::vector<std::string>{"設定ファイルに書き込めませんでした。\n[S] Text"}));
  EXPECT_EQ(seam.asked()[0].title, "確認");
}

// A row takes its section, its name and what a missing key shows from the
// catalogue; a spelling of the dialog's own names the key it writes.
TEST(KeyTableTest, NamesAndFallbackComeFromTheCatalogueEntry) {
  test::TempInstall install;
  test::RecordingConfigFile file;
  ScriptedMessages seam;
  Sample s;
  LoadKeys<Sample>(kSampleKeys, s, file);
  // LoadKeys asks the file for each row's key in table order, as section and name.
  EXPECT_EQ(file.reads, (std::vector<std::string>{"[S] Flag", "[S] Text", "[S] List"}));
  EXPECT_EQ(s.list.Text(), "b");  // the catalogue's initial value

  const KeyRow<Sample> spelled[] = {
      {.config = &kSampleText,
       .spelled = "TEXT",
       .label = "テキスト",
       .field = &Sample::text,
       .shown = Shown::kText},
  };
  s.text = "x";
  WriteKeys<Sample>(spelled, s, file, seam);
  // Only the spelled name appears; the section S still comes from kSampleText.
  EXPECT_EQ(install.Read("VELMORI.ini"), "[S]\r\nTEXT=x\r\n");
}

}  // namespace
}  // namespace velmori
