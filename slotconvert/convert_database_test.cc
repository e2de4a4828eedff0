/*
 * Tests of the conversion of a data database from the older layout. Each test starts from a file
 * in a temporary installation holding the data schema, the older layout and one row of D_DDAT.
 * Results are judged by comparing the whole content of the file, as text, before and after. The
 * hook passed to the conversion throws at a chosen step to check that a failure at that step
 * changes nothing. Other cases cover a second conversion, missing tables, a missing file, an empty
 * path and a file that is not a database.
 */
#include "slotconvert/convert_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "slotconvert/testing/older_layout.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using db::Database;
using db::RecordsetType;

class ConvertDatabaseTest : public ::testing::Test {
 protected:
  ConvertDatabaseTest() : path(install.Path("LXData.mdb").string()) {
    auto data = Database::Create(path);
    CreateDataSchema(*data);
    test::MakeOlderLayout(*data);
    // The daily row is there to show that the conversion leaves tables other than the interval
    // tables untouched.
    data->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (1, '2024/1/5', '1.5')");
  }

  // Everything a database holds, as text: its schema and every row of
  // every table.
  std::vector<std::string> Content() {
    auto data = Database::Open(path);
    std::vector<std::string> out;
    std::vector<std::string> tables;
    // Ordering by type and name makes the list independent of creation order, and the sql column
    // makes a changed definition show up even when the names stay the same.
    auto schema = data->OpenRecordset(
        "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name",
        RecordsetType::kSnapshot);
    for (; !schema->Eof(); schema->MoveNext()) {
      std::string line;
      for (const char* field : {"type", "name", "tbl_name", "sql"}) {
        line += schema->Field(field).AsText() + "|";
      }
      out.push_back(line);
      if (schema->Field("type").AsText() == "table")
        tables.push_back(schema->Field("name").AsText());
    }
    for (const std::string& table : tables) {
      // Ordering by rowid gives two reads of the same rows the same order, so equal content
      // compares equal.
      auto rows = data->OpenRecordset("SELECT * FROM [" + table + "] ORDER BY rowid",
                                      RecordsetType::kSnapshot);
      for (; !rows->Eof(); rows->MoveNext()) {
        std::string line = table + ":";
        for (int i = 0; i < rows->FieldCount(); ++i) {
          const db::Value& v = rows->Field(i);
          // NULL is spelled out so that it differs from an empty text.
          line += (v.IsNull() ? "<null>" : v.AsText()) + "|";
        }
        out.push_back(line);
      }
    }
    return out;
  }

  // One field of every row that `sql` returns, as text, read from a fresh open of the file at
  // `path`.
  std::vector<std::string> Column(const std::string& sql, const std::string& field) {
    auto data = Database::Open(path);
    auto rows = data->OpenRecordset(sql, RecordsetType::kSnapshot);
    std::vector<std::string> out;
    for (; !rows->Eof(); rows->MoveNext()) out.push_back(rows->Field(field).AsText());
    return out;
  }

  test::TempInstall install;
  std::string path;
};

TEST_F(ConvertDatabaseTest, GivesTheOlderLayoutEmptyIntervalTables) {
  ConvertDataDatabase(path);

  auto data = Database::Open(path);
  EXPECT_FALSE(data->TableExists("D_30DATWORK"));
  for (const char* table : {"D_5DAT", "D_30DAT"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(data->TableExists(table));
    EXPECT_EQ(data->OpenRecordset(table, RecordsetType::kSnapshot)->RecordCount(), 0);
    // The types the aggregation programs write, and the primary key over
    // DATE and TAG_ID in the table's definition.
    EXPECT_EQ(Column(std::string("SELECT name || ' ' || type AS c FROM pragma_table_info('") +
                         table + "') ORDER BY cid",
                     "c"),
              (std::vector<std::string>{"TAG_ID INTEGER", "DATE DATETIME", "DATA REAL"}));
    // pk > 0 keeps only the key columns, and ordering by pk gives them in key order: DATE before
    // TAG_ID.
    EXPECT_EQ(Column(std::string("SELECT name FROM pragma_table_info('") + table +
                         "') WHERE pk > 0 ORDER BY pk",
                     "name"),
              (std::vector<std::string>{"DATE", "TAG_ID"}));
  }
  // The daily table and its row are left alone.
  EXPECT_EQ(data->OpenRecordset("D_DDAT", RecordsetType::kSnapshot)->Field("DATA_1").AsText(),
            "1.5");
  data->Close();

  // The same tables as a new installation has.
  const std::string fresh_path = install.Path("fresh.mdb").string();
  auto fresh = Database::Create(fresh_path);
  CreateIntervalTables(*fresh);
  fresh->Close();
  const std::string definitions =
      "SELECT sql FROM sqlite_schema WHERE tbl_name IN ('D_5DAT', 'D_30DAT') AND sql IS NOT NULL "
      "ORDER BY name";
  const std::vector<std::string> converted = Column(definitions, "sql");
  // The converted definitions are read before `path` is switched, so this second read of the same
  // query sees the fresh database.
  path = fresh_path;
  EXPECT_EQ(converted, Column(definitions, "sql"));
}

TEST_F(ConvertDatabaseTest, ASecondConversionIsRefusedAndChangesNothing) {
  ConvertDataDatabase(path);
  {
    auto data = Database::Open(path);
    // A row in the new D_30DAT makes the comparison fail if a second conversion dropped and
    // recreated the table.
    data->Execute("INSERT INTO D_30DAT (TAG_ID, DATE, DATA) VALUES (1, ?, 2.5)",
                  {MakeDateTime(2024, 1, 5, 10, 30)});
  }
  const std::vector<std::string> before = Content();
  // The failure must carry kDbGeneric, and its description must name both D_5DAT and the file.
  test::ExpectFailure(err::kDbGeneric, [&] { ConvertDataDatabase(path); }, {"D_5DAT", path});
  EXPECT_EQ(Content(), before);
}

TEST_F(ConvertDatabaseTest, AFailureAtAnyStepLeavesTheDatabaseAsItWas) {
  const std::vector<std::string> before = Content();
  for (const char* failing :
       {"D_5DAT created", "D_30DAT deleted", "D_30DATWORK deleted", "D_30DAT created"}) {
    SCOPED_TRACE(failing);
    std::vector<std::string> steps;
    // Each step is recorded before the throw, so steps.back() being the failing step shows that no
    // later step ran.
    auto hook = [&](std::string_view step) {
      steps.emplace_back(step);
      if (step == failing) throw Failure(err::kDiskFull, "test", "disk full");
    };
    test::ExpectFailure(err::kDiskFull, [&] { ConvertDataDatabase(path, hook); }, {"disk full"});
    EXPECT_EQ(steps.back(), failing);
    EXPECT_EQ(Content(), before);
  }
  // And then it converts.
  ConvertDataDatabase(path);
  EXPECT_NE(Content(), before);
}

TEST_F(ConvertDatabaseTest, DatabasesOfAnotherLayoutOrNoneAreRefusedUnchanged) {
  struct Case {
    const char* name;
    std::string file;
    // Null for the cases that use another file; otherwise it alters the fixture's file before the
    // attempt.
    std::function<void(Database&)> shape;  // made from the older layout
    int number;
    const char* named;  // in the failure's description
  };
  const std::string missing = install.Path("none/LXData.mdb").string();
  const std::string foreign = install.Path("notes.txt").string();
  // Any file that is not a database should be refused with kDbNotDatabase.
  install.Write("notes.txt", "not a database, but long enough to look at its header......");
  const Case cases[] = {
      {"no D_30DATWORK", path, [](Database& d) { d.DeleteTable("D_30DATWORK"); },
       err::kDbTableNotFound, "D_30DATWORK"},
      {"no D_30DAT", path, [](Database& d) { d.DeleteTable("D_30DAT"); }, err::kDbTableNotFound,
       "D_30DAT"},
      {"no file", missing, nullptr, err::kDbCannotOpen, "none/LXData.mdb"},
      {"an empty path", "", nullptr, err::kDbCannotOpen, "''"},
      {"no database", foreign, nullptr, err::kDbNotDatabase, "notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.shape) {
      auto data = Database::Open(c.file);
      c.shape(*data);
    }
    // Only the fixture's file is a database whose content can be read; the other files are checked
    // after the loop.
    const std::vector<std::string> before = c.file == path ? Content() : std::vector<std::string>{};
    test::ExpectFailure(c.number, [&] { ConvertDataDatabase(c.file); }, {c.named});
    if (c.file == path) {
      EXPECT_EQ(Content(), before);
    }
    // Fresh older layout for the next case.
    std::filesystem::remove(path);
    auto data = Database::Create(path);
    CreateDataSchema(*data);
    test::MakeOlderLayout(*data);
  }
  // The failed open must not have created the missing file, and the text file must still hold
  // exactly what was written to it.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(install.Read("notes.txt"),
            "not a database, but long enough to look at its header......");
}

}  // namespace
}  // namespace velmori
