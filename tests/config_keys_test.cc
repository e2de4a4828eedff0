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

#include "autoprint/dispatcher.h"
#include "autoprint/run_settings.h"
#include "core/config/config.h"
#include "core/config/config_reads.h"
#include "core/databases/db_paths.h"
#include "core/hour_pass/excel_tags.h"
#include "core/run/run_frame.h"
#include "enginewatch/counter_tags.h"
#include "hourly/hourly_run.h"
#include "interval/interval_build.h"
#include "interval/interval_run.h"
#include "platform/base/error.h"
#include "platform/text/same_name.h"
#include "reaggregate/program_launcher.h"
#include "settings/collection.h"
#include "settings/csv_output.h"
#include "settings/initial_settings.h"
#include "settings/launch.h"
#include "settings/print_storage.h"
#include "settings/seal_boxes.h"
#include "settings/tag_editor.h"
#include "snapcount/snapcount_run.h"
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

// Every program of the system with the places where it reads the file,
// as each declares them beside its reading. The catalogue names a program
// among a key's readers as it is named here.
struct Program {
  std::string_view name;
  std::vector<ConfigReading> reads;
};

std::vector<Program> Programs() {
  return {{"集計", HourlyConfigReads()},
          {IntervalBuildFor(5).program, IntervalConfigReads()},
          {IntervalBuildFor(30).program, IntervalConfigReads()},
          {"snapcount", SnapcountConfigReads()},
          {"autoprint", AutoprintConfigReads()},
          {"再集計", ReaggregateConfigReads()},
          {"設定", SettingsConfigReads()},
          {"設定 tag editor", TagEditorConfigReads()},
          {"enginewatch", EnginewatchConfigReads()}};
}

bool Declares(const Program& program, const ConfigKey* key) {
  return std::ranges::any_of(program.reads, [&](const ConfigReading& r) {
    return std::ranges::find(r.keys, key) != r.keys.end();
  });
}

// The readers a key's entry names, one by one.
constexpr std::string_view kEveryProgram = "every program";
std::vector<std::string_view> ReadersOf(const ConfigKey& key) {
  std::vector<std::string_view> readers;
  std::string_view rest = key.read_by;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find_first_of(",;"), rest.size());
    std::string_view reader = rest.substr(0, end);
    while (reader.starts_with(' ')) reader.remove_prefix(1);
    readers.push_back(reader);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return readers;
}

std::string Name(const ConfigKey& k) {
  return "[" + std::string(k.section) + "] " + std::string(k.key);
}

// Every reading of every program, as each makes it.
void ReadAllAtStart() {
  for (const Program& program : Programs()) {
    for (const ConfigReading& reading : program.reads) reading.read();
  }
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

// Each place where a program reads the file reads the keys it declares
// there, and no other.
TEST(ConfigKeysTest, EachProgramReadsWhatItDeclares) {
  TempInstall install;
  install.Write("VELMORI.ini", InitialFile(nullptr));
  for (const Program& program : Programs()) {
    SCOPED_TRACE(std::string(program.name));
    ASSERT_FALSE(program.reads.empty());
    for (const ConfigReading& reading : program.reads) {
      ConfigReadWatch watch;
      reading.read();
      const std::set<const ConfigKey*> read(watch.read().begin(), watch.read().end());
      const std::set<const ConfigKey*> declared(reading.keys.begin(), reading.keys.end());
      EXPECT_EQ(declared.size(), reading.keys.size()) << "a key declared twice";
      for (const ConfigKey* k : read) {
        EXPECT_TRUE(declared.contains(k)) << Name(*k) << " read but not declared";
      }
      for (const ConfigKey* k : declared) {
        EXPECT_TRUE(read.contains(k)) << Name(*k) << " declared but not read";
      }
    }
  }
}

// The catalogue's readers of a key are the programs that declare it: a key
// the catalogue says a program reads is in that program's declaration, and
// a key a program declares names the program among its readers ("every
// program" names them all).
TEST(ConfigKeysTest, TheCatalogueNamesEveryProgramThatReadsAKey) {
  const std::vector<Program> programs = Programs();
  for (const ConfigKey* k : ConfigKeys()) {
    SCOPED_TRACE(Name(*k));
    const std::vector<std::string_view> readers = ReadersOf(*k);
    for (std::string_view reader : readers) {
      if (reader == kEveryProgram || reader == kKeptForOutside) continue;
      const auto program =
          std::ranges::find_if(programs, [&](const Program& p) { return p.name == reader; });
      if (program == programs.end()) {
        ADD_FAILURE() << "no program named " << reader << " declares what it reads";
      } else {
        EXPECT_TRUE(Declares(*program, k)) << reader << " does not declare it";
      }
    }
    for (const Program& program : programs) {
      if (!Declares(program, k)) continue;
      EXPECT_TRUE(std::ranges::find(readers, program.name) != readers.end() ||
                  std::ranges::find(readers, kEveryProgram) != readers.end())
          << program.name << " reads it, but the catalogue says \"" << k->read_by << "\"";
    }
  }
}

// Every key a dialog of 設定 writes is written by a dialog's table, and is
// either read by a program of the system or marked as kept for an outside
// program, which no program of the system reads.
TEST(ConfigKeysTest, EveryKeyADialogWritesIsReadOrKeptForAnOutsideProgram) {
  const std::vector<Written> written = KeysTheDialogsWrite();
  const std::vector<Program> programs = Programs();
  int read = 0;
  int kept = 0;
  for (const ConfigKey* k : ConfigKeys()) {
    if (!k->written_by.starts_with("設定")) continue;
    SCOPED_TRACE(Name(*k));
    EXPECT_TRUE(std::ranges::any_of(written, [&](const Written& w) { return w.config == k; }))
        << "no dialog writes it";
    const bool declared =
        std::ranges::any_of(programs, [&](const Program& p) { return Declares(p, k); });
    if (k->read_by == kKeptForOutside) {
      ++kept;
      EXPECT_FALSE(declared) << "marked as kept for an outside program, but read";
    } else {
      ++read;
      EXPECT_TRUE(declared) << "read by \"" << k->read_by << "\", but no program declares it";
    }
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace velmori
