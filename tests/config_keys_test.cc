// The catalogue of configuration keys against those who write and read
// them: the settings dialogs' key tables and the batch readers.

#include "core/config_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autoprint/run_settings.h"
#include "core/business_calendar.h"
#include "core/config.h"
#include "core/db_paths.h"
#include "core/hour_pass/excel_tags.h"
#include "core/run_frame.h"
#include "platform/error.h"
#include "settings/collection.h"
#include "settings/csv_output.h"
#include "settings/initial_settings.h"
#include "settings/print_storage.h"
#include "settings/seal_boxes.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::TempInstall;

struct Written {
  std::string section;
  std::string key;
};

template <typename State>
void AddRows(std::span<const KeyRow<State>> rows, std::vector<Written>& out) {
  for (const KeyRow<State>& row : rows) out.push_back({row.section, row.key});
}

std::vector<Written> KeysTheDialogsWrite() {
  std::vector<Written> keys;
  AddRows(InitialSettingsKeys(), keys);
  AddRows(PrintStorageKeys(), keys);
  AddRows(CsvOutputKeys(), keys);
  AddRows(SealBoxKeys(), keys);
  AddRows(CollectionKeys(), keys);
  return keys;
}

TEST(ConfigKeysTest, EveryKeyADialogWritesIsCataloguedAndHasAReader) {
  for (const Written& w : KeysTheDialogsWrite()) {
    SCOPED_TRACE("[" + w.section + "] " + w.key);
    const ConfigKey* k = FindConfigKey(w.section, w.key);
    ASSERT_NE(k, nullptr) << "not in the catalogue";
    EXPECT_FALSE(k->read_by.empty()) << "neither read nor kept for an outside program";
    EXPECT_NE(k->written_by.find("設定"), std::string_view::npos) << k->written_by;
  }
}

TEST(ConfigKeysTest, EachKeyIsCataloguedOnce) {
  std::set<std::string> seen;
  for (const ConfigKey* k : ConfigKeys()) {
    std::string name = std::string(k->section) + "]" + std::string(k->key);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_FALSE(k->meaning.empty()) << name;
    EXPECT_FALSE(k->read_by.empty()) << name;
  }
}

// Every key that holds a value at the start, as a new installation has it,
// except `left_out`; `replaced` is written with `value` instead.
std::string InitialFile(const ConfigKey* left_out, const ConfigKey* replaced = nullptr,
                        const std::string& value = "") {
  // One block a section: the file format knows only the first of two.
  std::vector<std::pair<std::string_view, std::string>> sections;
  for (const ConfigKey* k : ConfigKeys()) {
    if (k == left_out || (k->initial == nullptr && k != replaced)) continue;
    auto it = std::find_if(sections.begin(), sections.end(),
                           [&](const auto& s) { return s.first == k->section; });
    if (it == sections.end()) it = sections.insert(sections.end(), {k->section, ""});
    it->second += std::string(k->key) + "=" + (k == replaced ? value : k->initial) + "\r\n";
  }
  std::string text;
  for (const auto& [section, lines] : sections) {
    text += "[" + std::string(section) + "]\r\n" + lines;
  }
  return text;
}

// What the batch programs read at their start, one call each.
void ReadAllAtStart() {
  ReadStorageSettings();
  ReadBusinessCalendar();
  ReadRunSettings();
}

TEST(ConfigKeysTest, ExactlyTheKeysWithoutDefaultFailTheRunWhenMissing) {
  TempInstall install;
  install.Write("VELMORI.ini", InitialFile(nullptr));
  ASSERT_NO_THROW(ReadAllAtStart()) << "a new installation must run";
  int numeric = 0;
  for (const ConfigKey* k : ConfigKeys()) {
    SCOPED_TRACE("[" + std::string(k->section) + "] " + std::string(k->key));
    install.Write("VELMORI.ini", InitialFile(k));
    if (k->when_missing != nullptr) {
      EXPECT_NO_THROW(ReadAllAtStart()) << "a key with a default failed the run";
      continue;
    }
    ++numeric;
    try {
      ReadAllAtStart();
      ADD_FAILURE() << "a missing value did not fail the run";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kTypeMismatch);
    }
  }
  EXPECT_GT(numeric, 0);
}

// A text key that is missing reads as the catalogue's default, and the
// reader makes of it what it always has.
TEST(ConfigKeysTest, AMissingTextKeyReadsAsItsDefault) {
  using namespace keys;
  TempInstall install;
  struct Case {
    const ConfigKey* key;
    std::function<std::string()> read;
    std::string when_missing;  // what the reader makes of a missing key
  };
  const auto run = [] { return ReadRunSettings(); };
  const Case cases[] = {
      {&kServerFlg, [] { return std::to_string(RaiseRunningFlagUnlessClient()); }, "1"},
      {&kDbName, [] { return MasterDbPath(); },
       install.Path("LX_DataBase/Velmori.mdb").string()},
      {&kBackUpDbName, [] { return ReadStorageSettings().backup_path; }, ""},
      {&kExcelFileName, [] { return LinkWorkbookName(); }, "Format.xls"},
      {&kPrintSize, [&] { return run().paper_size; }, ""},
      {&kPrinterDrv, [&] { return run().printer_name; }, ""},
      {&kFileDir, [&] { return run().csv_folder; }, ""},
      {&kInkanName[0], [&] { return run().seal_titles[0]; }, ""},
      {&kInkanName[3], [&] { return run().seal_titles[3]; }, ""},
      {&kKetaFlg, [&] { return std::to_string(run().digit_grouping); }, "0"},
      {&kFiveMinFlg, [&] { return std::to_string(run().five_minute_data); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + std::string(c.key->section) + "] " + std::string(c.key->key));
    ASSERT_NE(c.key->when_missing, nullptr);
    install.Write("VELMORI.ini", InitialFile(c.key));
    EXPECT_EQ(c.read(), c.when_missing);
    install.Write("VELMORI.ini", InitialFile(nullptr, c.key, c.key->when_missing));
    EXPECT_EQ(c.read(), c.when_missing);
  }
}

}  // namespace
}  // namespace velmori
