#ifndef VELMORI_CORE_TESTING_PLANT_FIXTURE_H_
#define VELMORI_CORE_TESTING_PLANT_FIXTURE_H_

// A small plant for tests: a temporary installation with empty databases,
// a configuration whose numeric keys hold working values, helpers to add
// tags, write raw minute files and read cells back. Its databases are
// SQLite files, or the two schemas of a fresh database on the test
// PostgreSQL cluster that [DB] Name names, so that one test runs on both:
//
//   class XTest : public ::testing::TestWithParam<test::DbEngine> {
//     void SetUp() override {
//       if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
//       plant = std::make_unique<test::PlantFixture>(mkinstall, GetParam());
//     } ...
//   INSTANTIATE_TEST_SUITE_P(Engines, XTest, ::testing::ValuesIn(test::kBothEngines),
//                            test::DbEngineParamName);

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tags/raw_data_writer.h"
#include "platform/db/db.h"
#include "platform/text/datetime.h"
#include "testsupport/pg_database.h"
#include "testsupport/temp_install.h"

namespace velmori::test {

enum class DbEngine { kSqlite, kPostgres };
inline constexpr DbEngine kBothEngines[] = {DbEngine::kSqlite, DbEngine::kPostgres};
// Whether the tests can make an installation on `engine` here.
bool EngineAvailable(DbEngine engine);
// `engine` where available, else SQLite files: for a fixture that makes its
// plant as a member, before its SetUp skips the test.
inline DbEngine EngineOrSqlite(DbEngine engine) {
  return EngineAvailable(engine) ? engine : DbEngine::kSqlite;
}
// "SQLite", "PostgreSQL": the name of a test's engine parameter.
std::string DbEngineParamName(const ::testing::TestParamInfo<DbEngine>& info);
void PrintTo(DbEngine engine, std::ostream* os);

struct TagSpec {
  std::string name;
  int16_t kind = 0;        // P種別
  int16_t collection = 1;  // 収集種別 (average)
  int16_t rollup = 0;      // 種別 (total)
  std::string pattern = "0.0";
  double min = -1e9;
  double max = 1e9;
  bool total = true, ave = true, max_flag = true, min_flag = true;
  double factor = 1;
  double pulse_max = 99999999;
  std::string formula;
  std::vector<int64_t> operands;  // A..F
};

class PlantFixture : public TempInstall {
 public:
  // Empty databases made in place.
  explicit PlantFixture(DbEngine engine = DbEngine::kSqlite);
  // An installation made by the given mkinstall program; on a server its
  // database files are taken away, so nothing can use them by mistake.
  explicit PlantFixture(const std::string& mkinstall, DbEngine engine = DbEngine::kSqlite);
  // An installation made by `mkinstall --database server_uri`, on a server
  // database that the caller made empty and keeps.
  PlantFixture(const std::string& mkinstall, const std::string& server_uri);

  bool on_server() const { return on_server_; }
  // The server's database ([DB] Name) the fixture made; null for SQLite
  // files and for a database of the caller's.
  const PgDatabase* server() const { return server_.get(); }

  db::Database& master() { return *master_; }
  db::Database& data() { return *data_; }
  // Where an installation on SQLite files keeps the two databases.
  std::filesystem::path MasterFile() const;
  std::filesystem::path DataFile() const;
  // Closes the fixture's own handles, e.g. before a program runs.
  void CloseDatabases();
  // Opens both where [DB] Name says, as the programs do.
  void ReopenDatabases();

  void SetConfig(const std::string& section, const std::string& key, const std::string& value);
  int64_t AddTag(const TagSpec& spec);

  // The raw file of `day`: one record per collected tag in TAG order, named
  // and filled by `minutes` (tag name -> value per minute index); tags not
  // listed get records of missing values.
  void WriteRawDay(DateTime day, const std::map<std::string, std::map<int, double>>& minutes);
  // Every minute of the hour ending at `hour_end` set to `value`.
  static void FillHour(std::map<int, double>& minutes, int hour_end, double value);

  // A cell of D_DDAT / D_MDAT / D_YDAT; nullopt for no row, "<null>" for a
  // Null cell.
  std::optional<std::string> Cell(const std::string& table, int64_t tag_id, const std::string& key,
                                  const std::string& field, db::Database* db = nullptr);
  // The counter memory text of a tag, nullopt without a row.
  std::optional<std::string> CounterMemory(int64_t tag_id);
  std::string TodaysLogText() const;

 private:
  // Both schemas on a fresh server database, [DB] Name its URI.
  void MoveToServer();

  bool on_server_ = false;
  std::unique_ptr<PgDatabase> server_;
  std::unique_ptr<db::Database> master_;
  std::unique_ptr<db::Database> data_;
};

// `tags` tags of a working mix, with their minutes of `day`: of every ten,
// a counter, a calculated tag over the tag before it and eight averages.
// The last tag's id. For the tests that count a run's exchanges with a
// server.
int64_t AddMixedPlant(PlantFixture& plant, int tags, DateTime day);

}  // namespace velmori::test

#endif  // VELMORI_CORE_TESTING_PLANT_FIXTURE_H_
