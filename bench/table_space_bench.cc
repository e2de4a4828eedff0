// What the daily, monthly and yearly tables take on disk after a month of
// hourly runs, in a SQLite file and on a PostgreSQL server. The hourly run
// updates each tag's row of the day, the month and the year in every run,
// so a server that keeps each row's earlier versions can let the tables
// grow well beyond the rows they hold.
//
//   table_space_bench [--tags N] [--days D] [--fillfactor F | --server-defaults]
//
// A bench plant of N tags (200 unless told) runs every hour of D days (31)
// with the program's passes, then each table's size is read: the pages of
// the table and of its indexes in the file (dbstat), the table with its
// indexes on the server (pg_total_relation_size). The server's plant is made
// only with VELMORI_TEST_PG set (a cluster's base URI and PGPASSFILE); use a
// durable cluster (scripts/pg_cluster.sh start DIR --durable), as a plant's
// server is. To compare, --fillfactor sets the server's tables to another
// fill factor first, and --server-defaults takes every storage parameter
// the schema sets back to the server's default; either rewrites the tables.
// Autovacuum keeps its own pace meanwhile: a minute holds several of the
// bench's hours, where a plant's server has an hour between two runs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_plant.h"
#include "core/databases/schema.h"
#include "core/databases/server_copy_check.h"
#include "platform/db/db.h"
#include "testsupport/pg_database.h"

namespace velmori::bench {
namespace {

struct Options {
  int tags = 200;
  int days = 31;
  // The storage parameters set or reset before the runs ("SET (...)",
  // "RESET (...)"); empty for the tables as the schema makes them.
  std::string storage;
};

struct TableSpace {
  int64_t rows = 0;
  int64_t bytes = 0;       // the table with its indexes
  int64_t heap_bytes = 0;  // the table alone
  int64_t updates = 0;     // server only: updates, and those kept on their page
  int64_t hot_updates = 0;
};

using Sizes = std::map<std::string, TableSpace>;

int64_t Number(db::Database& db, const std::string& sql) {
  auto rs = db.OpenRecordset(sql, db::RecordsetType::kSnapshot);
  const int64_t n = rs->Eof() || rs->Field(0).IsNull() ? 0 : rs->Field(0).AsInteger();
  rs->Close();
  return n;
}

Sizes FileSizes(db::Database& data) {
  Sizes sizes;
  for (const std::string& table : DataTableNames()) {
    TableSpace& t = sizes[table];
    t.rows = Number(data, "SELECT COUNT(*) FROM [" + table + "]");
    // The engine names a table's indexes "TABLE.INDEX".
    t.bytes = Number(data, "SELECT SUM(pgsize) FROM dbstat WHERE name = '" + table +
                               "' OR name LIKE '" + table + ".%'");
    t.heap_bytes = Number(data, "SELECT SUM(pgsize) FROM dbstat WHERE name = '" + table + "'");
  }
  return sizes;
}

Sizes ServerSizes(db::Database& data) {
  Sizes sizes;
  for (const std::string& table : DataTableNames()) {
    TableSpace& t = sizes[table];
    const std::string name = "'" + std::string(kDataSchema) + "." + ServerName(table) + "'";
    t.rows = Number(data, "SELECT COUNT(*) FROM [" + table + "]");
    t.bytes = Number(data, "SELECT pg_total_relation_size(" + name + ")");
    t.heap_bytes = Number(data, "SELECT pg_relation_size(" + name + ")");
    t.updates = Number(
        data, "SELECT n_tup_upd FROM pg_stat_user_tables WHERE relid = " + name + "::regclass");
    t.hot_updates = Number(
        data, "SELECT n_tup_hot_upd FROM pg_stat_user_tables WHERE relid = " + name + "::regclass");
  }
  return sizes;
}

// The period tables with other storage parameters, rewritten so that the
// rows of the plant's first hour follow them too.
void SetStorage(db::Database& data, const std::string& storage) {
  for (const std::string& table : DataTableNames()) {
    data.Execute("ALTER TABLE [" + table + "] " + storage);
    data.Execute("VACUUM FULL [" + table + "]");
  }
}

Sizes RunMonth(const Options& options, bool on_server) {
  BenchPlant plant(options.tags, on_server);
  if (on_server && !options.storage.empty()) SetStorage(*plant.OpenData(), options.storage);
  const DateTime day = plant.first_day();
  // The hour that ends at midnight also reads the next day's file.
  for (int d = 1; d <= options.days; ++d) plant.WriteRawDay(AddDays(day, d));
  const auto start = std::chrono::steady_clock::now();
  // The plant ran the hour that ends at 1:00 of its first day.
  for (int hour = 2; hour <= options.days * 24 + 1; ++hour) {
    plant.RunHour(AddHours(day, hour), kNoPause);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d hourly runs of %d tags in %.0f s\n", on_server ? "server" : "SQLite",
              options.days * 24, options.tags, seconds);
  std::fflush(stdout);
  auto data = plant.OpenData();
  // The server's statistics reach its view a moment after the last run.
  if (on_server) std::this_thread::sleep_for(std::chrono::seconds(1));
  return on_server ? ServerSizes(*data) : FileSizes(*data);
}

void Report(const Options& options, const Sizes& file, const Sizes* server) {
  std::printf("\n%-7s %8s %12s %10s %9s", "table", "rows", "SQLite B", "B/row", "");
  if (server) std::printf(" %12s %10s %12s %6s %8s", "server B", "B/row", "heap B", "x", "HOT");
  std::printf("\n");
  for (const std::string& table : DataTableNames()) {
    const TableSpace& f = file.at(table);
    std::printf("%-7s %8lld %12lld %10.0f %9s", table.c_str(), static_cast<long long>(f.rows),
                static_cast<long long>(f.bytes),
                f.rows ? static_cast<double>(f.bytes) / static_cast<double>(f.rows) : 0.0, "");
    if (server) {
      const TableSpace& s = server->at(table);
      std::printf(" %12lld %10.0f %12lld %6.2f %7.1f%%", static_cast<long long>(s.bytes),
                  s.rows ? static_cast<double>(s.bytes) / static_cast<double>(s.rows) : 0.0,
                  static_cast<long long>(s.heap_bytes),
                  f.bytes ? static_cast<double>(s.bytes) / static_cast<double>(f.bytes) : 0.0,
                  s.updates
                      ? 100.0 * static_cast<double>(s.hot_updates) / static_cast<double>(s.updates)
                      : 0.0);
    }
    std::printf("\n");
  }
  // A year of a tag: 365 day rows, 12 month rows and a year row, at the
  // measured bytes per row.
  auto per_tag_year = [&](const Sizes& sizes) {
    const double rows_per_year[] = {365, 12, 1};
    double bytes = 0;
    int k = 0;
    for (const std::string& table : DataTableNames()) {
      const TableSpace& t = sizes.at(table);
      if (t.rows) bytes += rows_per_year[k] * static_cast<double>(t.bytes) / t.rows;
      ++k;
    }
    return bytes / 1024;
  };
  std::printf("\nper tag and year (D_DDAT, D_MDAT, D_YDAT): SQLite %.0f KiB", per_tag_year(file));
  if (server) std::printf(", server %.0f KiB", per_tag_year(*server));
  std::printf(" (server tables: %s)\n",
              options.storage.empty() ? "as the schema makes them" : options.storage.c_str());
}

int Main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && (arg == "--tags" || arg == "--days")) {
      (arg == "--tags" ? options.tags : options.days) = std::atoi(argv[++i]);
    } else if (i + 1 < argc && arg == "--fillfactor") {
      options.storage = "SET (fillfactor = " + std::to_string(std::atoi(argv[++i])) + ")";
    } else if (arg == "--server-defaults") {
      options.storage = "RESET (fillfactor, autovacuum_vacuum_scale_factor)";
    } else {
      std::fprintf(stderr, "usage: %s [--tags N] [--days D] [--fillfactor F | --server-defaults]\n",
                   argv[0]);
      return 2;
    }
  }
  const Sizes file = RunMonth(options, false);
  if (!test::PgAvailable()) {
    std::printf("(%s)\n", test::kNoPgCluster);
    Report(options, file, nullptr);
    return 0;
  }
  const Sizes server = RunMonth(options, true);
  Report(options, file, &server);
  return 0;
}

}  // namespace
}  // namespace velmori::bench

int main(int argc, char** argv) {
  try {
    return velmori::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "table_space_bench: %s\n", e.what());
    return 1;
  }
}
