#include "platform/db/db_catalog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/testing/sqlite_handle.h"
#include "testsupport/expect_failure.h"
#include "testsupport/pg_database.h"
#include "testsupport/temp_folder.h"

namespace velmori::db {
namespace {

using test::ExpectFailure;

std::string EngineName(const ::testing::TestParamInfo<bool>& engine) {
  return engine.param ? "PostgreSQL" : "SQLite";
}

// A table with an auto-number key, in mixed case as the installation names
// them, on a file or on a server's database.
class CatalogTest : public ::testing::TestWithParam<bool> {
 protected:
  bool OnServer() const { return GetParam(); }

  void SetUp() override {
    if (OnServer()) {
      if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
      server_ = std::make_unique<test::PgDatabase>();
      db_ = Database::OpenServer(server_->uri(), "public");
    } else {
      db_ = Database::Create((temp_.folder() / "Velmori.mdb").string());
    }
    db_->Execute(
        "CREATE TABLE [M_Count] ([Row_ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] TEXT)");
  }

  int64_t Add() {
    db_->Execute("INSERT INTO [M_Count] ([Name]) VALUES ('a')");
    auto set =
        db_->OpenRecordset("SELECT max([Row_ID]) AS [n] FROM [M_Count]", RecordsetType::kSnapshot);
    return set->Field(0).AsInteger();
  }

  test::TempFolder temp_{"velmori-catalog"};
  std::unique_ptr<test::PgDatabase> server_;
  std::unique_ptr<Database> db_;
};

TEST_P(CatalogTest, LastAutonumberRemembersKeysOfDeletedRows) {
  EXPECT_TRUE(LastAutonumber(*db_, "M_Count", "Row_ID").IsNull());
  Add();
  Add();
  db_->Execute("DELETE FROM [M_Count]");
  EXPECT_EQ(LastAutonumber(*db_, "M_Count", "Row_ID").AsInteger(), 2);
}

// Commits whose log outgrows the engine's size stay in the log until the
// checkpoint asked for; on a server both are nothing, and every commit is
// kept either way.
TEST_P(CatalogTest, DeferredCheckpointsWaitForTheOneAskedFor) {
  namespace fs = std::filesystem;
  const fs::path file = temp_.folder() / "Velmori.mdb";
  const std::string wal = file.string() + "-wal";
  DeferCheckpoints(*db_);
  constexpr int kCommits = 1500;  // each a page or more: past the engine's 1,000
  for (int i = 0; i < kCommits; ++i) {
    db_->Execute("INSERT INTO [M_Count] ([Name]) VALUES (?)", {Value(std::string(3000, 'a'))});
  }
  constexpr uintmax_t kPage = 4096;
  if (!OnServer()) {
    EXPECT_GT(fs::file_size(wal), kCommits * kPage);
    EXPECT_LT(fs::file_size(file), 100 * kPage);
  }
  Checkpoint(*db_);
  if (!OnServer()) {
    EXPECT_GT(fs::file_size(file), kCommits * kPage);
  }
  EXPECT_EQ(Add(), kCommits + 1);
}

// What only a file keeps is asked of a file; a server's database refuses
// each question. Durability is asked of either.
TEST_P(CatalogTest, FileOnlyQuestionsAreRefusedOnAServer) {
  const std::function<void()> questions[] = {
      [&] { FileTableNames(*db_); },
      [&] { FileColumnNames(*db_, "M_Count"); },
      [&] { FileAutonumberKeys(*db_); },
      [&] { FileAutonumberCounters(*db_); },
      [&] { SetFileAutonumber(*db_, "M_Count", Value(5)); },
  };
  for (const auto& ask : questions) {
    if (OnServer()) {
      ExpectFailure(err::kInvalidProcedureCall, ask);
    } else {
      ask();
    }
  }
  SyncEveryCommit(*db_);
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogTest, ::testing::Values(false, true), EngineName);

class FileCatalogTest : public CatalogTest {};

TEST_P(FileCatalogTest, ListsTablesColumnsAndCounters) {
  db_->Execute("CREATE TABLE [D_Plain] ([B] TEXT, [A] INTEGER)");
  std::vector<std::string> engines_own;
  for (const std::string& table : FileTableNames(*db_)) {
    if (IsEngineTable(table)) engines_own.push_back(table);
  }
  EXPECT_EQ(engines_own.size(), 1u);  // the counters' table, made with the first auto-number
  const std::vector<std::string> tables = FileTableNames(*db_);
  EXPECT_NE(std::find(tables.begin(), tables.end(), "D_Plain"), tables.end());
  EXPECT_EQ(FileColumnNames(*db_, "D_Plain"), (std::vector<std::string>{"B", "A"}));
  const std::vector<AutonumberKey> keys = FileAutonumberKeys(*db_);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].table, "M_Count");
  EXPECT_EQ(keys[0].column, "Row_ID");
  EXPECT_TRUE(FileAutonumberCounters(*db_).empty());

  // Set where the file keeps no counter yet, then where it keeps one.
  SetFileAutonumber(*db_, "M_Count", Value(10));
  EXPECT_EQ(Add(), 11);
  SetFileAutonumber(*db_, "M_Count", Value(20));
  EXPECT_EQ(Add(), 21);
  const auto counters = FileAutonumberCounters(*db_);
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0].first, "M_Count");
  EXPECT_EQ(counters[0].second.AsInteger(), 21);
}

TEST_P(FileCatalogTest, SyncEveryCommitMakesTheFileSyncEachCommit) {
  sqlite3* handle = SqliteHandleOf(*db_);
  const auto synchronous = [&] {
    int level = -1;
    sqlite3_exec(
        handle, "PRAGMA synchronous",
        [](void* out, int, char** values, char**) {
          *static_cast<int*>(out) = std::atoi(values[0]);
          return 0;
        },
        &level, nullptr);
    return level;
  };
  EXPECT_NE(synchronous(), 2);
  SyncEveryCommit(*db_);
  EXPECT_EQ(synchronous(), 2);  // FULL
}

INSTANTIATE_TEST_SUITE_P(File, FileCatalogTest, ::testing::Values(false), EngineName);

}  // namespace
}  // namespace velmori::db
