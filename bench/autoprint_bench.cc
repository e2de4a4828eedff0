// Times one whole autoprint run of a morning that is due for everything:
// the day's sheets (daily, weekly, half-hour, five-minute), the month's and
// the year's, each as a PDF in a folder, and every page's CSV files, on a
// plant of 1,000 tags laid out on pages of 15 items. With VELMORI_TEST_PG
// (a cluster's base URI, PGPASSFILE its password file) also, as
// AutoprintRunServer, on the same plant on that server.
//
// The plant is made once per engine and kept for the repetitions: a run
// only reads the databases, so every run meets the same rows. Run with
// --benchmark_repetitions=5 for the median of five.
//
// AutoprintProcess (and AutoprintProcessServer) runs the built program as
// the scheduler starts it, a process of its own, on plants of 1,000, 5,000
// and 20,000 tags (at most 999 pages of a kind; the tags beyond stand on
// none). AutoprintRun times the same run in-process at 1,000 tags.
//
// Counters:
//   pdfs, csvs   files the run made (a check that it made everything)
//   cpu_ms, cpu_per_page_ms  the process's CPU time, and per page of a kind
//   max_rss_mib  the process's largest resident size
//   load         the machine's load average over the last minute
//   round_trips  on a server, the layer's exchanges with it per run

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "autoprint/csv/csv_exporters.h"
#include "autoprint/dispatcher.h"
#include "autoprint/sheets/sheet_printers.h"
#include "bench/process_run.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "core/tags/tag_codes.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "platform/db/db_pg.h"
#include "platform/print/print_engine_pdf.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kItemsPerPage = 15;
constexpr int kMaxPages = 999;
// The first morning of a business year: the day, the month and the year
// before it are all due.
const DateTime kMorning = MakeDateTime(2024, 4, 1, 6, 30);

// The mix of a working plant: mostly averages, some totals, maxima,
// minima and last values; 2 % counters and 1 % calculated tags.
test::TagSpec TagNumber(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "TAG%05d", i);
  test::TagSpec spec{.name = name};
  switch (i % 20) {
    case 0: spec.rollup = kRollupTotal; break;
    case 1: spec.rollup = kRollupMaximum; break;
    case 2: spec.rollup = kRollupMinimum; break;
    case 3: spec.rollup = kRollupLastValue; break;
    default: spec.rollup = kRollupAverage; break;
  }
  if (i % 50 == 0) {
    spec.kind = kPulseTag;
    spec.rollup = kRollupTotal;
  } else if (i % 100 == 1) {
    spec.kind = kCalcTag;
  }
  spec.pattern = i % 7 == 0 ? "0.00" : "0.0";
  return spec;
}

// A stored value text: different per tag, column and day.
std::string CellText(int tag, int column, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", (tag * 37 + column * 11 + day * 5) % 1000 / 10.0);
  return text;
}

class AutoprintPlant {
 public:
  AutoprintPlant(int tag_count, bool on_server)
      : plant_(VELMORI_BIN_DIR "/mkinstall",
               on_server ? test::DbEngine::kPostgres : test::DbEngine::kSqlite) {
    plant_.SetConfig("Nippou", "Hour", "1");
    plant_.SetConfig("Geppou", "Day", "1");
    plant_.SetConfig("Nenpou", "Month", "4");
    plant_.SetConfig("Teiji", "Flg", "1");
    plant_.SetConfig("5MIN", "FLG", "1");
    plant_.SetConfig("Print", "Size", "A3");
    plant_.SetConfig("Printer", "Drv", plant_.Path("pdf").string());
    plant_.SetConfig("File", "CsvOut", "1");
    plant_.SetConfig("File", "Dir", plant_.Path("csv").string());

    std::vector<int64_t> ids;
    for (int i = 0; i < tag_count; ++i) ids.push_back(plant_.AddTag(TagNumber(i)));
    LayOutPages(ids);
    AddPeriodRows(ids);
    AddSlots(ids, tbl::kThirtyMinutes, 30);
    AddSlots(ids, tbl::kFiveMinutes, 5);
    plant_.CloseDatabases();
  }

  // One run; its output folders emptied first. Fails unless the run ends
  // with status 0 and logs nothing.
  void Run() {
    for (const char* folder : {"pdf", "csv"}) {
      fs::remove_all(plant_.Path(folder));
      fs::create_directories(plant_.Path(folder));
    }
    SetNowForTest(kMorning);
    std::string engine_messages;
    std::unique_ptr<PrintEngine> engine =
        CreatePrintEngine([&](const std::string& message) { engine_messages += message + "\n"; });
    SheetPrinters printers(*engine);
    CsvExporters exporters;
    const int status = RunAutoprint(printers, exporters);
    SetNowForTest(DateTime{-1});
    if (!engine_messages.empty()) throw std::runtime_error("print engine: " + engine_messages);
    if (status != 0) throw std::runtime_error("autoprint ended with " + std::to_string(status));
    const std::string log = plant_.Read("LXLOG/20240401.TXT");
    if (!log.empty()) throw std::runtime_error("autoprint logged: " + log);
  }

  // The built autoprint run as the scheduler starts it, a process of its
  // own with the clock at the morning; the same checks as Run.
  ProcessRun RunProcess() {
    for (const char* folder : {"pdf", "csv"}) {
      fs::remove_all(plant_.Path(folder));
      fs::create_directories(plant_.Path(folder));
    }
    const std::string folder = plant_.folder().string();
    const ProcessRun run =
        bench::RunProcess({folder + "/autoprint"}, folder,
                          {"VELMORI_NOW=" + FormatDateTime(kMorning, "yyyy/mm/dd hh:nn:ss")});
    const std::string log = plant_.Read("LXLOG/20240401.TXT");
    if (!log.empty()) throw std::runtime_error("autoprint logged: " + log);
    return run;
  }

  int pages() const { return pages_; }

  int64_t FilesIn(const char* folder) const {
    int64_t n = 0;
    for (const auto& entry : fs::directory_iterator(plant_.Path(folder)))
      n += entry.is_regular_file();
    return n;
  }

 private:
  void LayOutPages(const std::vector<int64_t>& ids) {
    db::Database& master = plant_.master();
    db::Transaction t(master);
    // A layout holds 999 pages at most; the tags beyond stand on none.
    const int pages =
        std::min(kMaxPages, (static_cast<int>(ids.size()) + kItemsPerPage - 1) / kItemsPerPage);
    pages_ = pages;
    struct KindTables {
      const char* word;
      const char* layout;
      const char* print_list;
      const char* titles;
    };
    const KindTables kinds[] = {
        {"日報", tbl::kDailyLayout, tbl::kDailyPrintList, tbl::kDailyTitles},
        {"月報", tbl::kMonthlyLayout, tbl::kMonthlyPrintList, tbl::kMonthlyTitles},
        {"年報", tbl::kYearlyLayout, tbl::kYearlyPrintList, tbl::kYearlyTitles}};
    for (const KindTables& kind : kinds) {
      const std::string k = kind.word;
      const std::string item = std::string("INSERT INTO ") + kind.layout + " (" +
                               JoinedNames({col::kPageNo, col::kItemNo, col::kTagId}, ", ") +
                               ") VALUES (?, ?, ?)";
      for (size_t i = 0; i < std::min(ids.size(), size_t{kMaxPages} * kItemsPerPage); ++i) {
        master.Execute(item, {static_cast<int64_t>(i / kItemsPerPage + 1),
                              static_cast<int64_t>(i % kItemsPerPage + 1), ids[i]});
      }
      const std::string listed =
          std::string("INSERT INTO ") + kind.print_list + " (" + col::kPage + ") VALUES (?)";
      const std::string title = std::string("INSERT INTO ") + kind.titles + " (" +
                                JoinedNames({col::kPage, col::kTitle}, ", ") + ") VALUES (?, ?)";
      for (int p = 1; p <= pages; ++p) {
        master.Execute(listed, {p});
        master.Execute(title, {p, k + " " + std::to_string(p)});
      }
    }
    t.Commit();
  }

  // The week of days before the morning, the month and the year.
  void AddPeriodRows(const std::vector<int64_t>& ids) {
    db::Database& data = plant_.data();
    db::Transaction t(data);
    for (size_t i = 0; i < ids.size(); ++i) {
      const int tag = static_cast<int>(i);
      for (int day = 25; day <= 31; ++day) {
        AddPeriodRow(data, tbl::kDays, ids[i], "2024/3/" + std::to_string(day), 24, tag, day);
      }
      AddPeriodRow(data, tbl::kMonths, ids[i], "2024/3", 31, tag, 0);
      AddPeriodRow(data, tbl::kYears, ids[i], "2023", 12, tag, 0);
    }
    t.Commit();
  }

  static void AddPeriodRow(db::Database& data, const std::string& table, int64_t id,
                           const std::string& key, int columns, int tag, int day) {
    std::string names = JoinedNames({col::kTagId, col::kDate}, ", "), marks = "?, ?";
    std::vector<db::Value> values = {id, key};
    for (int c = 1; c <= columns; ++c) {
      names += std::string(", ") + col::kSlotPrefix + std::to_string(c);
      marks += ", ?";
      values.push_back(CellText(tag, c, day));
    }
    for (const char* summary : {col::kTotal, col::kAverage, col::kMaximum, col::kMinimum}) {
      names += std::string(", ") + summary;
      marks += ", ?";
      values.push_back(CellText(tag, 40 + static_cast<int>(values.size()), day));
    }
    data.Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
  }

  // The last day's slots, one statement per tag; every 97th slot Null.
  void AddSlots(const std::vector<int64_t>& ids, const std::string& table, int step) {
    db::Database& data = plant_.data();
    const DateTime day = MakeDateTime(2024, 3, 31);
    db::Transaction t(data);
    const std::string head = "INSERT INTO " + table + " (" +
                             JoinedNames({col::kTagId, col::kDate, col::kData}, ", ") + ") VALUES ";
    for (size_t i = 0; i < ids.size(); ++i) {
      std::string sql = head;
      std::vector<db::Value> values;
      for (int m = 0, s = 0; m < 1440; m += step, ++s) {
        sql += s == 0 ? "(?, ?, ?)" : ", (?, ?, ?)";
        values.emplace_back(ids[i]);
        values.emplace_back(AddMinutes(day, m));
        if ((s * 7 + i) % 97 == 0) {
          values.emplace_back();
        } else {
          values.emplace_back(static_cast<double>((s * 13 + i * 7) % 1000) / 10.0);
        }
      }
      data.Execute(sql, values);
    }
    t.Commit();
  }

  test::PlantFixture plant_;
  int pages_ = 0;
};

// The plant of the engine and size last asked for, kept for every repetition; the
// other engine's goes first (each is the program folder while it lives).
// Dropped by main, while the folders and the server it uses still stand.
std::unique_ptr<AutoprintPlant> held_plant;
bool plant_on_server = false;
int plant_tags = 0;

AutoprintPlant* PlantFor(benchmark::State& state, bool on_server) {
  std::unique_ptr<AutoprintPlant>& plant = held_plant;
  const int tags = static_cast<int>(state.range(0));
  if (plant && (plant_on_server != on_server || plant_tags != tags)) plant.reset();
  if (!plant) {
    plant_on_server = on_server;
    plant_tags = tags;
    try {
      if (on_server && !test::PgAvailable()) throw std::runtime_error(test::kNoPgCluster);
      plant = std::make_unique<AutoprintPlant>(tags, on_server);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return nullptr;
    }
  }
  return plant.get();
}

void AutoprintRunOn(benchmark::State& state, bool on_server) {
  AutoprintPlant* plant = PlantFor(state, on_server);
  if (plant == nullptr) return;
  int64_t round_trips = 0;
  for (auto _ : state) {
    try {
      const int64_t before = db::ServerRoundTrips();
      plant->Run();
      round_trips += db::ServerRoundTrips() - before;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pdfs"] = static_cast<double>(plant->FilesIn("pdf"));
  state.counters["csvs"] = static_cast<double>(plant->FilesIn("csv"));
  if (on_server) state.counters["round_trips"] = static_cast<double>(round_trips) / n;
}

// The built program as a whole process; CPU time per page of a kind
// (cpu_per_page_ms) shows whether a run grows with its pages alone.
void AutoprintProcessOn(benchmark::State& state, bool on_server) {
  AutoprintPlant* plant = PlantFor(state, on_server);
  if (plant == nullptr) return;
  ProcessRun total;
  for (auto _ : state) {
    try {
      const ProcessRun run = plant->RunProcess();
      state.SetIterationTime(run.wall_s);
      total.wall_s += run.wall_s;
      total.cpu_s += run.cpu_s;
      total.max_rss_mib = std::max(total.max_rss_mib, run.max_rss_mib);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = total.cpu_s / n * 1e3;
  state.counters["pages"] = plant->pages();
  state.counters["cpu_per_page_ms"] = total.cpu_s / n * 1e3 / plant->pages();
  state.counters["max_rss_mib"] = total.max_rss_mib;
  state.counters["pdfs"] = static_cast<double>(plant->FilesIn("pdf"));
  state.counters["csvs"] = static_cast<double>(plant->FilesIn("csv"));
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

void AutoprintProcess(benchmark::State& state) { AutoprintProcessOn(state, false); }
void AutoprintProcessServer(benchmark::State& state) { AutoprintProcessOn(state, true); }

void AutoprintRun(benchmark::State& state) { AutoprintRunOn(state, false); }
void AutoprintRunServer(benchmark::State& state) { AutoprintRunOn(state, true); }

void RegisterProcesses(const char* name, void (*run)(benchmark::State&)) {
  for (int tags : {1000, 5000, 20000}) {
    benchmark::RegisterBenchmark(name, run)
        ->Arg(tags)
        ->ArgName("tags")
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

void RegisterAll() {
  RegisterProcesses("AutoprintProcess", AutoprintProcess);
  if (test::PgAvailable()) RegisterProcesses("AutoprintProcessServer", AutoprintProcessServer);
  benchmark::RegisterBenchmark("AutoprintRun", AutoprintRun)
      ->Arg(1000)
      ->ArgName("tags")
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  if (!test::PgAvailable()) return;
  benchmark::RegisterBenchmark("AutoprintRunServer", AutoprintRunServer)
      ->Arg(1000)
      ->ArgName("tags")
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  velmori::SetProgramName("autoprint");
  velmori::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  velmori::bench::held_plant.reset();
  benchmark::Shutdown();
  return 0;
}
