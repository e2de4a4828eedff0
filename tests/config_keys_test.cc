// The catalogue of configuration keys against those who write and read
// them: the settings dialogs' key tables and the batch readers.

#include "core/config/config_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autoprint/run_settings.h"
#include "core/config/config.h"
#include "core/databases/db_paths.h"
#include "core/hour_pass/excel_tags.h"
#include "core/hour_pass/odbc_tags.h"
#include "core/periods/business_calendar.h"
#include "core/run/run_frame.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/error.h"
#include "platform/text/same_name.h"
#include "settings/collection.h"
#include "settings/csv_output.h"
#include "settings/initial_settings.h"
#include "settings/print_storage.h"
#include "settings/seal_boxes.h"
#include "settings/tag_editor.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::TempInstall;

// A key a dialog of 設定 registers, and the dialog, as the catalogue names
// it among the key's writers.
struct Written {
  const ConfigKey* config;
  std::string key;  // as the dialog spells it
  std::string dialog;
};

template <typename State>
void AddRows(std::span<const KeyRow<State>> rows, const std::string& dialog,
             std::vector<Written>& out) {
  for (const KeyRow<State>& row : rows) {
    out.push_back({row.config, std::string(row.Key()), dialog});
  }
}

std::vector<Written> KeysTheDialogsWrite() {
  std::vector<Written> keys;
  AddRows(InitialSettingsKeys(), "設定 initial settings", keys);
  AddRows(PrintStorageKeys(), "設定 printing and storage", keys);
  AddRows(CsvOutputKeys(), "設定 CSV output", keys);
  AddRows(SealBoxKeys(), "設定 seal boxes", keys);
  AddRows(CollectionKeys(), "設定 collection", keys);
  return keys;
}

TEST(ConfigKeysTest, EveryKeyADialogWritesIsCataloguedWithItsWriter) {
  const std::span<const ConfigKey* const> all = ConfigKeys();
  for (const Written& w : KeysTheDialogsWrite()) {
    SCOPED_TRACE(w.dialog + ": [" + std::string(w.config->section) + "] " + w.key);
    EXPECT_NE(std::ranges::find(all, w.config), all.end()) << "not in the catalogue";
    // A spelling of the dialog's own names the same key.
    EXPECT_TRUE(SameName(w.key, w.config->key));
    EXPECT_TRUE(w.config->written_by.starts_with(w.dialog)) << w.config->written_by;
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
      {&kDbName, [] { return MasterDbPlace().name(); },
       install.Path("LX_DataBase/Velmori.mdb").string()},
      {&kBackUpDbName, [] { return ReadStorageSettings().backup.name(); }, ""},
      {&kExcelFileName, [] { return LinkWorkbookName(); }, "Format.xls"},
      {&kPrintSize, [&] { return run().paper_size; }, ""},
      {&kPrinterDrv, [&] { return run().printer_name; }, ""},
      {&kFileDir, [&] { return run().csv_folder; }, ""},
      {&kSealBoxTitle[0], [&] { return run().seal_titles[0]; }, ""},
      {&kSealBoxTitle[3], [&] { return run().seal_titles[3]; }, ""},
      {&kDigitGrouping, [&] { return std::to_string(run().digit_grouping); }, "0"},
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

// What each program makes of the configuration at its start, as text; a
// failure as its number. A reader is named as the catalogue names the
// programs that read a key.
struct Reader {
  std::string_view program;
  std::function<std::string()> read;
};

std::vector<std::string> ReadEverything(const std::vector<Reader>& readers) {
  std::vector<std::string> texts;
  for (const Reader& r : readers) {
    try {
      texts.push_back(r.read());
    } catch (const Failure& f) {
      texts.push_back("failed " + std::to_string(f.number()));
    }
  }
  return texts;
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += part + "|";
  return text;
}

std::string CalendarText(const BusinessCalendar& c) {
  return Joined({std::to_string(c.day_start_hour), std::to_string(c.month_start_day),
                 std::to_string(c.year_start_month)});
}

// The catalogue walked: every key a dialog of 設定 writes is written by a
// dialog's table, and is either read by a program the catalogue names,
// which makes something else of it when it changes, or marked as kept for
// an outside program, which no program of the system reads.
TEST(ConfigKeysTest, EveryKeyADialogWritesIsReadOrKeptForAnOutsideProgram) {
  test::PlantFixture plant;
  const std::vector<Reader> readers = {
      {"集計",
       [] {
         const StorageSettings s = ReadStorageSettings();
         return Joined({std::to_string(s.data_retention_years), std::to_string(s.backup_flag),
                        s.backup.name(), std::to_string(s.backup_retention_years)});
       }},
      {"集計", [] { return CalendarText(ReadBusinessCalendar()); }},
      {"集計", [] { return std::to_string(RaiseRunningFlagUnlessClient()); }},
      {"集計", [] { return LinkWorkbookName(); }},
      {"集計", [] { return OdbcSourceName(); }},
      {"every program", [] { return MasterDbPlace().name(); }},
      {"autoprint",
       [] {
         const RunSettings s = ReadRunSettings();
         std::string text = Joined({s.paper_size, CalendarText(s.calendar)});
         for (const std::string& title : s.seal_titles) text += title + "|";
         for (int n : std::initializer_list<int>{
                  s.western_year, s.daily_scheduled, s.monthly_scheduled, s.yearly_scheduled,
                  s.seal_count, s.csv_export, s.fixed_time_print, s.weather_field,
                  s.seal_first_page_only, s.digit_grouping}) {
           text += std::to_string(n) + "|";
         }
         return text + Joined({s.csv_folder, s.printer_name, std::to_string(s.five_minute_data)});
       }},
      {"設定 tag editor",
       [&] {
         TagEditor editor;
         CalcFormState calc;
         OpenTagEditor(editor, plant.master(), calc);
         CloseTagEditor(editor);
         return Joined({editor.OpcNodeName, editor.OpcServerName});
       }},
  };
  plant.Write("VELMORI.ini", InitialFile(nullptr));
  const std::vector<std::string> as_installed = ReadEverything(readers);

  const std::vector<Written> written = KeysTheDialogsWrite();
  int read = 0;
  int kept = 0;
  for (const ConfigKey* k : ConfigKeys()) {
    if (!k->written_by.starts_with("設定")) continue;
    SCOPED_TRACE("[" + std::string(k->section) + "] " + std::string(k->key));
    EXPECT_TRUE(std::ranges::any_of(written, [&](const Written& w) { return w.config == k; }))
        << "no dialog writes it";

    // A number no program can read where it reads a number; a text other
    // than the initial one where it reads a text.
    const std::string initial = k->initial != nullptr ? k->initial : "";
    const std::string changed = k->when_missing == nullptr ? "x" : initial == "1" ? "0" : "1";
    plant.Write("VELMORI.ini", InitialFile(nullptr, k, changed));
    const std::vector<std::string> after = ReadEverything(readers);
    std::string readers_of_it;
    for (size_t i = 0; i < readers.size(); ++i) {
      if (after[i] != as_installed[i]) readers_of_it += std::string(readers[i].program) + ";";
    }
    if (k->read_by == kKeptForOutside) {
      ++kept;
      EXPECT_EQ(readers_of_it, "") << "marked as kept for an outside program, but read";
      continue;
    }
    ++read;
    bool named = false;
    for (const Reader& r : readers) {
      named |= readers_of_it.find(r.program) != std::string::npos &&
               k->read_by.find(r.program) != std::string_view::npos;
    }
    EXPECT_TRUE(named) << "read by \"" << k->read_by << "\", changed in: " << readers_of_it;
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace velmori
