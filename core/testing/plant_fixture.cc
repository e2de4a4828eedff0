/*
 * Builds test installations on SQLite files or on a PostgreSQL server, and gives tests helpers to
 * add tags, write raw day files and read results back. The engine-only constructor creates both
 * databases and sets configuration keys itself; the mkinstall constructors run the installer, then
 * reopen its databases or move them to a server. MoveToServer deletes the SQLite files, creates
 * both schemas on a fresh PgDatabase, writes its URI to [DB] Name and calls ReopenDatabases, which
 * finds the databases the way the programs do. Every helper uses master_ and data_, so after
 * CloseDatabases a test must call ReopenDatabases before using them again.
 */
#include "core/testing/plant_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/config/config.h"
#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/log/error_log.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "platform/base/cp932.h"

namespace velmori::test {

// SQLite files always work; PostgreSQL works only where PgAvailable finds the test cluster.
bool EngineAvailable(DbEngine engine) { return engine == DbEngine::kSqlite || PgAvailable(); }

// These names become the suffixes of parameterised test names.
std::string DbEngineParamName(const ::testing::TestParamInfo<DbEngine>& info) {
  return info.param == DbEngine::kSqlite ? "SQLite" : "PostgreSQL";
}

// Lets gtest print the parameter by engine name in its messages.
void PrintTo(DbEngine engine, std::ostream* os) {
  *os << (engine == DbEngine::kSqlite ? "SQLite" : "PostgreSQL");
}

std::filesystem::path PlantFixture::MasterFile() const {
  return Path(install::kDatabaseFolder) / install::kMasterDatabaseFile;
}

std::filesystem::path PlantFixture::DataFile() const {
  return Path(install::kDatabaseFolder) / install::kDataDatabaseFile;
}

// The folders are made first, because Create writes the database files inside the database folder.
PlantFixture::PlantFixture(DbEngine engine) {
  for (const char* f : install::kFolders) {
    std::filesystem::create_directories(Path(f));
  }
  master_ = db::Database::Create(MasterFile().string());
  CreateMasterSchema(*master_);
  InstallMasterDefaults(*master_);
  data_ = db::Database::Create(DataFile().string());
  CreateDataSchema(*data_);
  CreateIntervalTables(*data_);
  // Unlike SetWorkingKeys, this set also writes SERVER FLG and the BackUpDB keys.
  const char* keys[][3] = {
      {"SERVER", "FLG", "0"},     {"DB", "Hozon", "5"},    {"BackUpDB", "Flg", "0"},
      {"BackUpDB", "Hozon", "5"}, {"Nippou", "Hour", "1"}, {"Geppou", "Day", "1"},
      {"Nenpou", "Month", "1"},
  };
  for (auto& k : keys) SetConfig(k[0], k[1], k[2]);
  // The SQLite files are made first even for a server; MoveToServer then deletes them.
  if (engine == DbEngine::kPostgres) MoveToServer();
}

namespace {

// The keys the batch programs need, set to working values.
void SetWorkingKeys(PlantFixture& plant) {
  const char* keys[][3] = {{"DB", "Hozon", "5"},
                           {"Nippou", "Hour", "1"},
                           {"Geppou", "Day", "1"},
                           {"Nenpou", "Month", "1"}};
  for (auto& k : keys) plant.SetConfig(k[0], k[1], k[2]);
}

}  // namespace

PlantFixture::PlantFixture(const std::string& mkinstall, DbEngine engine) {
  const std::string command = "'" + mkinstall + "' '" + folder().string() + "' >/dev/null";
  // The installer's output is discarded; any nonzero result from the shell throws.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("mkinstall failed");
  // On a server, MoveToServer removes the installer's files; otherwise the installer's SQLite
  // files are reopened.
  if (engine == DbEngine::kPostgres) {
    MoveToServer();
  } else {
    ReopenDatabases();
  }
  SetWorkingKeys(*this);
}

PlantFixture::PlantFixture(const std::string& mkinstall, const std::string& server_uri) {
  const std::string command =
      "'" + mkinstall + "' --database '" + server_uri + "' '" + folder().string() + "' >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("mkinstall --database failed");
  // server_ stays null here: the database belongs to the caller, and server() reports null for it.
  on_server_ = true;
  ReopenDatabases();
  SetWorkingKeys(*this);
}

void PlantFixture::CloseDatabases() {
  // After this, master() and data() dereference null until ReopenDatabases runs.
  master_.reset();
  data_.reset();
}

void PlantFixture::ReopenDatabases() {
  // The places come from the installation's configuration, so [DB] Name decides between files and
  // server.
  const DatabasePlaces places = DatabasePlacesOf(folder());
  master_ = places.master.Open(kMasterSchema);
  data_ = places.data.Open(kDataSchema);
}

void PlantFixture::MoveToServer() {
  // Throws before any file is removed, so a missing cluster leaves the SQLite installation intact.
  if (!PgAvailable()) throw std::runtime_error(kNoPgCluster);
  CloseDatabases();
  std::filesystem::remove(MasterFile());
  std::filesystem::remove(DataFile());
  server_ = std::make_unique<PgDatabase>();
  on_server_ = true;
  server_->Psql(std::string("CREATE SCHEMA ") + kMasterSchema + "; CREATE SCHEMA " + kDataSchema);
  auto master = db::Database::OpenServer(server_->uri(), kMasterSchema);
  CreateMasterSchema(*master);
  InstallMasterDefaults(*master);
  // Each setup handle is closed, leaving only the handles that ReopenDatabases opens.
  master->Close();
  auto data = db::Database::OpenServer(server_->uri(), kDataSchema);
  CreateDataSchema(*data);
  CreateIntervalTables(*data);
  data->Close();
  // The URI is written before ReopenDatabases, which reads [DB] Name to find the databases.
  SetConfig("DB", "Name", server_->uri());
  ReopenDatabases();
}

void PlantFixture::SetConfig(const std::string& section, const std::string& key,
                             const std::string& value) {
  WriteConfigValue(section, key, value);
}

int64_t PlantFixture::AddTag(const TagSpec& spec) {
  // A dynaset, so that AddNew and Update can add the row.
  auto tags = master_->OpenRecordset("M_TAG", db::RecordsetType::kDynaset);
  tags->AddNew();
  tags->SetField("TAG", spec.name);
  tags->SetField("TAG名称", spec.name);
  tags->SetField("有効桁", spec.pattern);
  tags->SetField("最大値", spec.max);
  tags->SetField("最小値", spec.min);
  // Group and unit numbers are fixed at 1 for every test tag.
  for (const char* f : {"大項目NO", "中項目NO", "小項目NO", "単位NO"}) tags->SetField(f, 1);
  tags->SetField("TOTAL_FLG", spec.total ? 1 : 0);
  tags->SetField("AVE_FLG", spec.ave ? 1 : 0);
  tags->SetField("MAX_FLG", spec.max_flag ? 1 : 0);
  tags->SetField("MIN_FLG", spec.min_flag ? 1 : 0);
  tags->SetField("収集種別", spec.collection);
  tags->SetField("種別", spec.rollup);
  tags->SetField("P種別", spec.kind);
  tags->SetField("パルスMAX", spec.pulse_max);
  tags->SetField("換算係数", spec.factor);
  const char* letters[] = {"A", "B", "C", "D", "E", "F"};
  for (size_t i = 0; i < 6; ++i) {
    // Operands past the sixth are ignored, and missing ones are stored as 0.
    tags->SetField(letters[i], i < spec.operands.size() ? spec.operands[i] : 0);
  }
  tags->SetField("CALC", spec.formula);
  tags->SetField("CellName", "");
  tags->SetField("ExFlg", 0);
  tags->Update();
  // The new id is read back by name; with duplicate names, the first row the query returns wins.
  auto added = master_->OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                      db::RecordsetType::kSnapshot, {spec.name});
  added->MoveFirst();
  return added->Field("TAG_ID").AsInteger();
}

void PlantFixture::WriteRawDay(DateTime day,
                               const std::map<std::string, std::map<int, double>>& minutes) {
  std::vector<RawRecordContent> records;
  // Records are written in TAG order, matching the order the file's readers expect.
  auto tags =
      master_->OpenRecordset("SELECT * FROM M_TAG ORDER BY TAG", db::RecordsetType::kSnapshot);
  for (tags->MoveFirst(); !tags->Eof(); tags->MoveNext()) {
    // Non-collected tags get no record, so the file holds exactly the tags IsCollectedTag accepts.
    if (!IsCollectedTag(TagKindOf(*tags), CollectionKindOf(*tags))) continue;
    RawRecordContent r(TagNameOf(*tags));
    auto it = minutes.find(r.tag_name);
    if (it != minutes.end()) {
      // Minute indexes are used unchecked and must lie in 0 to kRawValueCount - 1.
      for (auto [index, value] : it->second) r.values[index] = value;
    }
    records.push_back(r);
  }
  WriteRawDataFile(RawDataFilePath(folder(), day), records);
}

void PlantFixture::FillHour(std::map<int, double>& minutes, int hour_end, double value) {
  // hour_end 1 fills minutes 0 to 59; hour_end 24 fills 1380 to 1439.
  for (int i = (hour_end - 1) * 60; i < hour_end * 60; ++i) minutes[i] = value;
}

std::optional<std::string> PlantFixture::Cell(const std::string& table, int64_t tag_id,
                                              const std::string& key, const std::string& field,
                                              db::Database* db) {
  // Without an explicit database, the data database is searched.
  db::Database& target = db != nullptr ? *db : *data_;
  auto rows = target.OpenRecordset("SELECT * FROM " + table + " WHERE TAG_ID = ? AND DATE = ?",
                                   db::RecordsetType::kSnapshot, {tag_id, key});
  // No matching row gives nullopt, so a test can tell a missing row from a Null cell.
  if (rows->RecordCount() == 0) return std::nullopt;
  rows->MoveFirst();
  const db::Value v = rows->Field(field);
  return v.IsNull() ? "<null>" : v.AsText();
}

std::optional<std::string> PlantFixture::CounterMemory(int64_t tag_id) {
  auto rows = master_->OpenRecordset("SELECT * FROM パルステーブル WHERE TAG_ID = ?",
                                     db::RecordsetType::kSnapshot, {tag_id});
  if (rows->RecordCount() == 0) return std::nullopt;
  rows->MoveFirst();
  // Only the first matching row's "data" field is returned.
  return rows->Field("data").AsText();
}

// The log's bytes are in code page 932 and are decoded to UTF-8; a missing log gives "", as Read
// returns.
std::string PlantFixture::TodaysLogText() const {
  // The log's path beneath the program folder, as Read takes it.
  return Cp932ToUtf8(Read(ErrorLogPath({}, Now()).string()));
}

// With 12 tags: T0 and T10 are counters, T1 is calculated over T0 and T11 over T10, and the rest
// are averages. Counters rise by 0.5 per minute from 1000; each average holds 50 + i % 7 all day.
// Calculated tags get no minutes, because they have no raw record.
int64_t AddMixedPlant(PlantFixture& plant, int tags, DateTime day) {
  std::map<std::string, std::map<int, double>> minutes;
  int64_t previous = 0;
  for (int i = 0; i < tags; ++i) {
    const std::string name = "T" + std::to_string(i);
    if (i % 10 == 1) {
      // previous is the id of tag i - 1, which is always a counter here, since i % 10 == 1 follows
      // i % 10 == 0.
      previous = plant.AddTag({.name = name, .kind = 5, .formula = "A+1", .operands = {previous}});
      continue;
    }
    const bool counter = i % 10 == 0;
    previous = plant.AddTag({.name = name,
                             .kind = static_cast<int16_t>(counter ? 1 : 0),
                             .collection = static_cast<int16_t>(counter ? 0 : 1)});
    for (int t = 0; t < 1440; ++t) minutes[name][t] = counter ? 1000 + t * 0.5 : 50 + i % 7;
  }
  plant.WriteRawDay(day, minutes);
  return previous;
}

}  // namespace velmori::test
