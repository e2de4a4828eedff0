// Each batch program run on an installation whose disk loses its power at
// a random change (testsupport/power_cut.h), every program of the
// installation killed at that moment, and what was not synced taken back.
// On what the disk kept: every database must be sound, VELMORI.ini whole,
// and no pulse counter's cell of the hour stored without the counter
// memory the run moved with it. The same slot run again must then leave
// every table (and every CSV file) as the undisturbed run left it.
//
// Each program is cut at VELMORI_POWERCUT_CUTS points (60 unless set);
// VELMORI_POWERCUT_SEED replays a run of cuts (the seed is printed).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/databases/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "tests/fault_harness.h"
#include "testsupport/power_cut.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using Tables = std::map<std::string, std::vector<std::string>>;

struct ProgramRun {
  const char* label;
  const char* program;
  const char* now;
  // The slots the run was doing, each with the slot on the command line,
  // as the re-aggregation starts them; none for a program without slots.
  std::vector<std::pair<const char*, const char*>> slots;
  // The next scheduled start, for a program whose slot run again by hand
  // leaves the counter memory to it.
  const char* next = nullptr;
};

void PrintTo(const ProgramRun& run, std::ostream* os) { *os << run.program << " at " << run.now; }

// A clock one business day on: autoprint prints 2024/1/5.
const ProgramRun kRuns[] = {
    {"Hourly",
     "集計",
     "2024/01/05 11:05:00",
     {{"集計", "2024/01/05 11:00:00"}},
     "2024/01/05 12:05:00"},
    {"FiveMinuteChain",
     "fivecount",
     "2024/01/05 10:30:20",
     {{"fivecount", "2024/01/05 10:30:00"}, {"halfcount", "2024/01/05 10:30:00"}}},
    {"HalfHour", "halfcount", "2024/01/05 10:30:40", {{"halfcount", "2024/01/05 10:30:00"}}},
    {"Snapshot", "snapcount", "2024/01/05 11:35:20", {}},
    {"Print", "autoprint", "2024/01/06 01:30:00", {}},
};

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// What of the installation the programs write: all but the programs and
// the folders they only read.
bool Written(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  if (name == "LX_Format" || name == "LX_RawData" || name.starts_with(".cut-")) return false;
  return entry.is_directory() ||
         (entry.status().permissions() & fs::perms::owner_exec) == fs::perms::none;
}

VELMORI_TEST_NEEDS(PowerCutProgramsTest, kPowerCut);
class PowerCutProgramsTest : public ::testing::TestWithParam<ProgramRun> {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::PowerCutUnavailable(), "");
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall");
    plant->SetConfig("5MIN", "FLG", "1");
    plant->SetConfig("File", "CsvOut", "1");
    plant->SetConfig("Teiji", "Flg", "0");
    {
      auto backup = db::Database::Create(plant->Path("LX_DataBase/Back.mdb").string());
      CreateDataSchema(*backup);
      CreateIntervalTables(*backup);
    }
    plant->SetConfig("BackUpDB", "Flg", "1");
    plant->SetConfig("BackUpDB", "Name", plant->Path("LX_DataBase/Back.mdb").string());

    // A small plant: each cut is a whole run again.
    const auto analogue = fault::AddTags(*plant, "A", 3);
    counters = fault::AddTags(*plant, "P", 3, /*kind=*/1, /*collection=*/0, "0");
    for (int64_t tag : analogue) {
      plant->master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, ?, ?)",
                              {tag, tag});
    }
    plant->master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (1)");
    plant->master().Execute("INSERT INTO 日報ページタイトル (PAGE, Title) VALUES (1, '日報')");
    std::map<std::string, std::map<int, double>> m;
    for (int i = 0; i < 3; ++i) {
      char a[8], p[8];
      std::snprintf(a, sizeof a, "A%04d", i);
      std::snprintf(p, sizeof p, "P%04d", i);
      for (int minute = 540; minute < 720; ++minute) {
        m[a][minute] = i + minute % 7;
        m[p][minute] = 10.0 * minute + 1000 * i;
      }
    }
    plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant->CloseDatabases();
    // The hour before, stored whole: its cells and the counter memory it
    // left are what a cut must not spoil.
    ASSERT_EQ(fault::Run(plant->Path("集計"), "2024/01/05 10:05:00"), 0);
    ASSERT_TRUE(ChainEnded());
  }

  // The installation's programs still running, those a program started
  // too. Told by the program file each runs: a command line reads empty
  // while its process starts another program.
  std::vector<pid_t> Running() const {
    const std::string mine = plant->folder().string() + "/";
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      char exe[4096];
      const ssize_t n = readlink((entry.path() / "exe").c_str(), exe, sizeof exe);
      if (n > 0 && std::string_view(exe, n).starts_with(mine)) found.push_back(std::stoi(pid));
    }
    return found;
  }
  bool ChainEnded() const {
    return test::WaitUntil([&] { return Running().empty(); });
  }
  void KillAll() {
    for (int round = 0; round < 50 && !Running().empty(); ++round) {
      for (pid_t p : Running()) kill(p, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Copies what the programs write aside, or puts it back.
  void Keep(const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(plant->folder())) {
      if (Written(entry)) fs::copy(entry.path(), to / entry.path().filename(), kCopy);
    }
  }
  void PutBack(const fs::path& from) {
    for (const auto& entry : fs::directory_iterator(plant->folder())) {
      if (Written(entry)) fs::remove_all(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy(entry.path(), plant->folder() / entry.path().filename(), kCopy);
    }
  }
  static constexpr fs::copy_options kCopy = fs::copy_options::recursive;

  // Every table of the three databases, and every CSV file.
  Tables Everything() {
    Tables all = fault::Contents(*plant);
    for (auto& [table, rows] : fault::Contents(plant->Path("LX_DataBase/Back.mdb"))) {
      all["backup." + table] = rows;
    }
    for (const auto& [name, bytes] : CsvFiles()) all["csv"].push_back(name + ":" + bytes);
    return all;
  }
  std::map<std::string, std::string> CsvFiles() {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(plant->Path("CSV"))) return files;
    for (const auto& entry : fs::directory_iterator(plant->Path("CSV"))) {
      const std::string name = entry.path().filename().string();
      files[name] = plant->Read("CSV/" + name);
    }
    return files;
  }

  // The configuration file with the running flag's value left out: the
  // flag is "1" after a run that did not end, as after a kill.
  static std::string WithoutFlag(std::string ini) {
    const size_t section = ini.find("[SYUKEI]");
    const size_t flag = ini.find("FLG=", section);
    if (section != std::string::npos && flag != std::string::npos && flag + 4 < ini.size()) {
      ini[flag + 4] = '?';
    }
    return ini;
  }

  static std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
  }

  std::map<int64_t, std::vector<std::string>> Memory() {
    fault::RawDb master(plant->Path("LX_DataBase/Velmori.mdb"));
    std::map<int64_t, std::vector<std::string>> memory;
    for (int64_t p : counters) {
      memory[p] = master.Rows("SELECT * FROM パルステーブル WHERE TAG_ID = " + std::to_string(p));
    }
    return memory;
  }
  std::string CounterCell(int64_t tag) {
    return fault::RawDb(plant->Path("LX_DataBase/LXData.mdb"))
        .Scalar("SELECT DATA_11 FROM D_DDAT WHERE DATE = '2024/1/5' AND TAG_ID = " +
                std::to_string(tag));
  }

  std::unique_ptr<PlantFixture> plant;
  std::vector<int64_t> counters;
};

TEST_P(PowerCutProgramsTest, CutAtRandomChangesThenRunAgainEndsLikeAnUnbrokenRun) {
  const ProgramRun run = GetParam();
  const fs::path program = plant->Path(run.program);
  const fs::path before = plant->Path(".cut-before");
  Keep(before);
  const std::string ini_before = WithoutFlag(plant->Read("VELMORI.ini"));

  // The undisturbed run, on the same file system: how many changes it
  // makes is where the cuts are drawn from.
  uint64_t changes = 0;
  {
    test::PowerCutMount disk(plant->folder());
    const uint64_t start = disk.Changes();
    ASSERT_EQ(fault::Run(program, run.now), 0) << plant->TodaysLogText();
    ASSERT_TRUE(ChainEnded());
    changes = disk.Changes() - start;
  }
  ASSERT_GT(changes, 0u);
  const Tables reference = Everything();
  const std::string ini_after = WithoutFlag(plant->Read("VELMORI.ini"));
  const auto memory_after = Memory();
  const auto csv_after = CsvFiles();
  const std::string ini_ended = plant->Read("VELMORI.ini");
  Tables reference_next;
  if (run.next != nullptr) {
    ASSERT_EQ(fault::Run(program, run.next), 0);
    ASSERT_TRUE(ChainEnded());
    reference_next = Everything();
  }

  // The power cut just after a run that ended: everything it wrote is
  // synced by then, so nothing is lost (but the error log's last lines).
  // autoprint makes the CSV folder, which is not there before: the folder
  // stands with every file in it.
  PutBack(before);
  ASSERT_FALSE(fs::exists(plant->Path("CSV")));
  {
    test::PowerCutMount disk(plant->folder());
    ASSERT_EQ(fault::Run(program, run.now), 0);
    ASSERT_TRUE(ChainEnded());
    const std::string cut = disk.Cut(0, false);
    EXPECT_NE(cut.find("failed=0"), std::string::npos) << cut;
  }
  EXPECT_EQ(plant->Read("VELMORI.ini"), ini_ended);
  EXPECT_EQ(Names(CsvFiles()), Names(csv_after));
  EXPECT_EQ(Everything(), reference);

  const uint64_t cuts = EnvNumber("VELMORI_POWERCUT_CUTS", 60);
  const uint64_t seed = EnvNumber("VELMORI_POWERCUT_SEED", std::random_device()());
  std::cout << run.program << ": " << cuts << " cuts among " << changes << " changes, seed " << seed
            << std::endl;
  std::mt19937_64 random(seed);
  for (uint64_t k = 0; k < cuts && !HasFatalFailure(); ++k) {
    PutBack(before);
    const uint64_t at = std::uniform_int_distribution<uint64_t>(1, changes)(random);
    const uint64_t cut_seed = random();
    const bool keep_some = k % 2 == 1;
    const bool by_slot = k % 4 >= 2 && !run.slots.empty();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", cut " + std::to_string(k) + " at change " +
                 std::to_string(at) + " of " + std::to_string(changes) +
                 (keep_some ? ", some unsynced writes kept" : "") +
                 (by_slot ? ", run again slot by slot" : ""));
    {
      test::PowerCutMount disk(plant->folder());
      disk.FreezeAfter(disk.Changes() + at);
      const pid_t pid = fault::Start(program, run.now);
      bool exited = false;
      while (!disk.Frozen(std::chrono::milliseconds(5))) {
        if (!exited) exited = waitpid(pid, nullptr, WNOHANG) == pid;
        if (exited && Running().empty()) break;
      }
      KillAll();
      if (!exited) fault::Wait(pid);
      const std::string cut = disk.Cut(cut_seed, keep_some);
      EXPECT_NE(cut.find("failed=0"), std::string::npos) << cut;
      if (std::getenv("VELMORI_POWERCUT_VERBOSE") != nullptr)
        std::cout << at << ": " << cut << std::endl;
    }

    EXPECT_EQ(fault::SoundDatabases(*plant), "ok");
    EXPECT_EQ(fault::IntegrityCheck(plant->Path("LX_DataBase/Back.mdb")), "ok");
    const std::string ini = WithoutFlag(plant->Read("VELMORI.ini"));
    EXPECT_TRUE(ini == ini_before || ini == ini_after) << ini;
    // A CSV file is there whole or not at all; a hidden temporary file is
    // no CSV file.
    for (const auto& [name, bytes] : CsvFiles()) {
      if (name.starts_with(".")) continue;
      const auto it = csv_after.find(name);
      EXPECT_TRUE(it != csv_after.end() && it->second == bytes) << name << ":\n" << bytes;
    }
    // A counter's cell of the hour never survives without the memory the
    // run moved with it: run again, the hour would count twice.
    const auto memory = Memory();
    for (int64_t p : counters) {
      if (CounterCell(p) != "<null>" && CounterCell(p) != "<0 rows>") {
        EXPECT_EQ(memory.at(p), memory_after.at(p)) << "counter " << p;
      }
    }

    // Run again as the next scheduled start would, or slot by slot.
    if (!by_slot) {
      EXPECT_EQ(fault::Run(program, run.now), 0);
    } else {
      for (const auto& [again, slot] : run.slots) {
        EXPECT_EQ(fault::Run(plant->Path(again), run.now, slot), 0) << again << " " << slot;
        ASSERT_TRUE(ChainEnded());
      }
    }
    ASSERT_TRUE(ChainEnded());
    const Tables after = Everything();
    for (const auto& [table, rows] : reference) {
      // The hour aggregated again by hand measured its counters from the
      // raw data and left their memory as the cut left it: the next
      // scheduled run must then count what an unbroken day counts.
      if (by_slot && run.next != nullptr && table == "パルステーブル") continue;
      const auto it = after.find(table);
      ASSERT_NE(it, after.end()) << table;
      EXPECT_EQ(it->second, rows) << table;
    }
    if (by_slot && run.next != nullptr) {
      EXPECT_EQ(fault::Run(program, run.next), 0);
      ASSERT_TRUE(ChainEnded());
      EXPECT_EQ(Everything(), reference_next);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, PowerCutProgramsTest, ::testing::ValuesIn(kRuns),
                         [](const auto& run) { return std::string(run.param.label); });

}  // namespace
}  // namespace velmori
