// The schema as the server gets it (the engine's translation of the one
// in core/databases/schema.cc) against what the SQLite files get: made in a fresh
// database of the test cluster, it must hold every table, column, index
// and stored query of both SQLite databases, names folded, types mapped.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/testing/sqlite_handle.h"
#include "testsupport/pg_database.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

std::string Fold(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

struct Column {
  std::string name, type;
  bool not_null = false;
  bool identity = false;  // an auto-number
  std::string collation;
};

struct Index {
  std::string columns;  // comma separated, in order
  bool unique = false;
  bool primary = false;
};

struct Table {
  std::vector<Column> columns;
  std::map<std::string, Index> indexes;  // by name; the primary key as "PRIMARY"
};

using Schema = std::map<std::string, Table>;  // by folded name

// ---------------------------------------------------------------------------
// SQLite, as the engine itself describes it.

std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* text = sqlite3_column_text(st, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

Schema SqliteSchema(db::Database& db) {
  Schema schema;
  for (const auto& t : Rows(db::SqliteHandleOf(db),
                            "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT "
                            "LIKE 'sqlite%'")) {
    Table& table = schema[Fold(t[0])];
    const bool autoincrement = t[1].find("AUTOINCREMENT") != std::string::npos;
    std::map<int, std::string> primary;
    for (const auto& c : Rows(db::SqliteHandleOf(db), "PRAGMA table_info(" + Quoted(t[0]) + ")")) {
      const int pk = std::stoi(c[5]);
      if (pk > 0) primary[pk] = Fold(c[1]);
      const bool identity = autoincrement && pk == 1;
      table.columns.push_back({Fold(c[1]), c[2], c[3] == "1" || pk > 0, identity, ""});
    }
    if (!primary.empty()) {
      Index& pk = table.indexes["PRIMARY"];
      pk.unique = pk.primary = true;
      for (const auto& [n, name] : primary) pk.columns += (pk.columns.empty() ? "" : ",") + name;
    }
    for (const auto& i : Rows(db::SqliteHandleOf(db), "PRAGMA index_list(" + Quoted(t[0]) + ")")) {
      if (i[3] == "pk") continue;  // the primary key, above
      Index index;
      index.unique = i[2] == "1";
      for (const auto& c : Rows(db::SqliteHandleOf(db), "PRAGMA index_info(" + Quoted(i[1]) + ")"))
        index.columns += (index.columns.empty() ? "" : ",") + Fold(c[2]);
      table.indexes[Fold(i[1])] = index;
    }
  }
  return schema;
}

// ---------------------------------------------------------------------------
// PostgreSQL, from its catalogue.

std::vector<std::vector<std::string>> Rows(const test::PgDatabase& pg, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream out(pg.Psql(sql));
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> row;
    size_t b = 0;
    for (size_t e; (e = line.find('|', b)) != std::string::npos; b = e + 1)
      row.push_back(line.substr(b, e - b));
    row.push_back(line.substr(b));
    rows.push_back(row);
  }
  return rows;
}

Schema PgSchema(const test::PgDatabase& pg, const std::string& nsp) {
  Schema schema;
  for (const auto& c : Rows(pg,
                            "SELECT table_name, column_name, data_type, is_nullable, is_identity, "
                            "coalesce(collation_name, '') FROM information_schema.columns WHERE "
                            "table_schema = '" +
                                nsp + "' ORDER BY table_name, ordinal_position")) {
    schema[c[0]].columns.push_back({c[1], c[2], c[3] == "NO", c[4] == "YES", c[5]});
  }
  // Key columns in index order; an expression has none and shows as "".
  for (const auto& i :
       Rows(pg,
            "SELECT t.relname, i.relname, x.indisunique, x.indisprimary, "
            "array_to_string(ARRAY(SELECT coalesce(a.attname, '') FROM unnest(x.indkey) "
            "WITH ORDINALITY AS k(n, o) LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND "
            "a.attnum = k.n ORDER BY k.o), ',') FROM pg_index x JOIN pg_class i ON i.oid = "
            "x.indexrelid JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace s ON s.oid "
            "= t.relnamespace WHERE s.nspname = '" +
                nsp + "'")) {
    const bool primary = i[3] == "t";
    schema[i[0]].indexes[primary ? "PRIMARY" : i[1]] = {i[4], i[2] == "t", primary};
  }
  return schema;
}

std::string PgType(const std::string& sqlite_type) {
  static const std::map<std::string, std::string> types = {
      {"INTEGER", "bigint"},
      {"REAL", "double precision"},
      {"TEXT", "text"},
      {"DATETIME", "timestamp without time zone"},
  };
  auto it = types.find(sqlite_type);
  return it == types.end() ? "(no mapping for " + sqlite_type + ")" : it->second;
}

void ExpectSameSchema(const Schema& sqlite, Schema pg, const std::string& nsp) {
  for (const auto& [name, table] : sqlite) {
    SCOPED_TRACE(nsp + "." + name);
    auto found = pg.find(name);
    if (found == pg.end()) {
      ADD_FAILURE() << "no such table";
      continue;
    }
    Table& server = found->second;
    ASSERT_EQ(server.columns.size(), table.columns.size() + 1);
    for (size_t k = 0; k < table.columns.size(); ++k) {
      const Column& want = table.columns[k];
      const Column& got = server.columns[k];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.type, PgType(want.type));
      EXPECT_EQ(got.not_null, want.not_null);
      EXPECT_EQ(got.identity, want.identity);
      // Texts order by their bytes, as in SQLite.
      EXPECT_EQ(got.collation, want.type == "TEXT" ? "C" : "");
    }
    const Column& rowid = server.columns.back();
    EXPECT_EQ(rowid.name, "velmori_rowid");
    EXPECT_EQ(rowid.type, "bigint");
    EXPECT_TRUE(rowid.not_null);

    // The hidden key is the primary key unless the table has one itself.
    Index hidden{"velmori_rowid", true, !table.indexes.contains("PRIMARY")};
    for (auto it = server.indexes.begin(); it != server.indexes.end(); ++it) {
      if (it->second.columns == hidden.columns) {
        EXPECT_TRUE(it->second.unique);
        EXPECT_EQ(it->second.primary, hidden.primary);
        server.indexes.erase(it);
        break;
      }
    }
    for (const auto& [index_name, index] : table.indexes) {
      SCOPED_TRACE(index_name);
      auto got = server.indexes.find(index_name);
      if (got == server.indexes.end()) {
        ADD_FAILURE() << "no such index";
        continue;
      }
      EXPECT_EQ(got->second.columns, index.columns);
      EXPECT_EQ(got->second.unique, index.unique);
      server.indexes.erase(got);
    }
    // Beyond them only the stored queries' names compared without regard
    // to case, as SQLite's NOCASE key does.
    for (const auto& [index_name, index] : server.indexes) {
      EXPECT_EQ(index_name, "_querydefs.name_nocase");
      EXPECT_TRUE(index.unique);
    }
    pg.erase(found);
  }
  for (const auto& [name, table] : pg) {
    ADD_FAILURE() << "table " << nsp << "." << name << " is not in the SQLite schema";
  }
}

VELMORI_TEST_NEEDS(PgSchemaTest, kServer);
class PgSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    pg_ = std::make_unique<test::PgDatabase>();
    auto server = db::Database::OpenServerDatabase(pg_->uri());
    CreateServerSchemas(*server);
    server->Close();
    master_ = db::Database::Create((dir_.folder() / "Velmori.mdb").string());
    CreateMasterSchema(*master_);
    data_ = db::Database::Create((dir_.folder() / "LXData.mdb").string());
    CreateDataSchema(*data_);
    CreateIntervalTables(*data_);
  }

  test::TempFolder dir_{"velmori-pgschema"};
  std::unique_ptr<test::PgDatabase> pg_;
  std::unique_ptr<db::Database> master_, data_;
};

TEST_F(PgSchemaTest, SameTablesColumnsAndIndexes) {
  {
    SCOPED_TRACE("master");
    ExpectSameSchema(SqliteSchema(*master_), PgSchema(*pg_, "master"), "master");
  }
  {
    SCOPED_TRACE("data");
    ExpectSameSchema(SqliteSchema(*data_), PgSchema(*pg_, "data"), "data");
  }
}

TEST_F(PgSchemaTest, SameStoredQueries) {
  const std::string rows = "SELECT Name, SQL, Parameters FROM \"_QueryDefs\" ORDER BY Name";
  std::vector<std::vector<std::string>> want = Rows(db::SqliteHandleOf(*master_), rows);
  ASSERT_EQ(want.size(), master_->QueryDefNames().size());
  ASSERT_FALSE(want.empty());
  std::vector<std::vector<std::string>> got =
      Rows(*pg_, "SELECT name, sql, parameters FROM master._querydefs ORDER BY name COLLATE \"C\"");
  EXPECT_EQ(got, want);
  EXPECT_EQ(Rows(*pg_, "SELECT count(*) FROM data._querydefs"),
            (std::vector<std::vector<std::string>>{{"0"}}));
  // Names differ in more than their case, as in the SQLite table.
  EXPECT_NE(test::RunPsql(pg_->uri(),
                          "INSERT INTO master._querydefs (name, sql) VALUES "
                          "('m_unitget', 'SELECT 1')")
                .status,
            0);
}

// The day, month and year tables, whose rows every hourly run updates, keep
// room on their pages and are vacuumed soon after the runs; every other
// table keeps the server's defaults.
TEST_F(PgSchemaTest, PeriodTablesKeepRoomForTheirUpdates) {
  const auto tables = Rows(*pg_,
                           "SELECT n.nspname || '.' || c.relname, "
                           "COALESCE(array_to_string(c.reloptions, ' '), '') FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname IN "
                           "('master', 'data') AND c.relkind = 'r' ORDER BY 1");
  ASSERT_FALSE(tables.empty());
  const std::set<std::string> period = {"data.d_ddat", "data.d_mdat", "data.d_ydat"};
  for (const std::vector<std::string>& row : tables) {
    SCOPED_TRACE(row[0]);
    std::istringstream options(row[1]);
    std::map<std::string, double> set;
    for (std::string option; options >> option;) {
      const size_t eq = option.find('=');
      set[option.substr(0, eq)] = std::stod(option.substr(eq + 1));
    }
    if (!period.contains(row[0])) {
      EXPECT_TRUE(set.empty()) << row[1];
      continue;
    }
    ASSERT_TRUE(set.contains("fillfactor")) << row[1];
    EXPECT_LT(set["fillfactor"], 100);
    ASSERT_TRUE(set.contains("autovacuum_vacuum_scale_factor")) << row[1];
    // The server's own 0.2 of a table of years waits months for a vacuum.
    EXPECT_LT(set["autovacuum_vacuum_scale_factor"], 0.2);
  }
}

// A key given explicitly is never handed out again by the auto-number, in
// every table that has one.
TEST_F(PgSchemaTest, AutoNumberPassesExplicitKeys) {
  for (const auto& [name, table] : SqliteSchema(*master_)) {
    const Column& key = table.columns.front();
    if (!key.identity) continue;
    SCOPED_TRACE(name);
    const std::string t = "master.\"" + name + "\"";
    const std::string k = "\"" + key.name + "\"";
    const std::string next = "INSERT INTO " + t + " DEFAULT VALUES RETURNING " + k + ";";
    EXPECT_EQ(pg_->Psql("INSERT INTO " + t + " (" + k + ") VALUES (1), (7);" + next +        // 8
                        "UPDATE " + t + " SET " + k + " = 20 WHERE " + k + " = 8;" + next +  // 21
                        // a lower key given later leaves the counter where it is
                        "INSERT INTO " + t + " (" + k + ") VALUES (3);" + next),  // 22
              "8\n21\n22\n");
  }
}

// The rows every installation holds take key 1 explicitly: the next tag,
// heading or unit the settings program adds gets the next key, not a
// clash with them.
TEST_F(PgSchemaTest, DefaultRowsLeaveTheNextKeyFree) {
  auto master = db::Database::OpenServer(pg_->uri(), kMasterSchema);
  InstallMasterDefaults(*master);
  for (const char* table : {"大項目情報", "中項目情報", "小項目情報", "M_UNIT"}) {
    SCOPED_TRACE(table);
    auto set = master->OpenRecordset(table);
    set->AddNew();
    set->SetField("名称", db::Value("added"));
    set->Update();
    EXPECT_EQ(set->Field(0).AsInteger(), 2);
    set->Close();
  }
  master->Close();
}

// A schema of that name, or anything of its own, makes the database no
// place for a new installation; its stored queries' table comes with it.
TEST_F(PgSchemaTest, ServerContentsNameSchemasAndTables) {
  auto server = db::Database::OpenServerDatabase(pg_->uri());
  const std::vector<std::string> contents = server->ServerContents();
  for (const char* want :
       {"master", "data", "master.m_tag", "data.d_5dat", "data._querydefs", "master._querydefs"}) {
    EXPECT_NE(std::find(contents.begin(), contents.end(), want), contents.end()) << want;
  }
  test::PgDatabase empty;
  auto other = db::Database::OpenServerDatabase(empty.uri());
  EXPECT_TRUE(other->ServerContents().empty());
  empty.Psql("CREATE TABLE public.kept (a int)");
  EXPECT_EQ(other->ServerContents(), std::vector<std::string>{"public.kept"});
  EXPECT_THROW(other->CreateServerSchema("public"), Failure);
}

}  // namespace
}  // namespace velmori
