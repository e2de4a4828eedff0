/*
 * Tests the SQLite schema functions of core/databases/schema.h against fresh databases in a
 * temporary folder. Each test builds a master database (schema plus default rows) or a data
 * database (period plus interval tables) through the fixture, then works it through the Database
 * wrapper, or through the raw sqlite3 handle where the engine's own storage class matters. The
 * checks cover table and stored-query names, the key-1 default rows, auto-numbered keys that are
 * never reused, byte-order sorting of tags, the printing program's stored queries, text storage of
 * period values, one row per tag and period, and rebuilding an interval table.
 */
#include "core/databases/schema.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/testing/sqlite_handle.h"
#include "platform/text/datetime.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using db::Database;
using db::RecordsetType;
using db::Value;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Each test gets its own temporary folder, so the fixed file names Velmori.mdb and LXData.mdb do
// not carry over between tests.
class SchemaTest : public ::testing::Test {
 protected:
  // Schema and default rows together, so every master test starts with key 1 already taken in the
  // heading and unit tables and expects its first added row to get key 2.
  std::unique_ptr<Database> NewMaster() {
    auto db = Database::Create((dir_ / "Velmori.mdb").string());
    CreateMasterSchema(*db);
    InstallMasterDefaults(*db);
    return db;
  }
  // The interval tables come from their own call, as on a real data database, so the interval
  // tests here see them too.
  std::unique_ptr<Database> NewData() {
    auto db = Database::Create((dir_ / "LXData.mdb").string());
    CreateDataSchema(*db);
    CreateIntervalTables(*db);
    return db;
  }

  // Column texts of a statement, in row order.
  static std::vector<std::string> Column(Database& db, const std::string& sql,
                                         const std::string& field) {
    // A snapshot read as text, so integer keys compare as strings such as "1" and "2".
    std::vector<std::string> out;
    auto rs = db.OpenRecordset(sql, RecordsetType::kSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) out.push_back(rs->Field(field).AsText());
    return out;
  }

  // The storage class the engine gave a stored value.
  static std::string StoredType(Database& db, const std::string& sql) {
    // Goes past the wrapper to the raw handle because typeof() reports the engine's storage class;
    // the result is the first column of the first row, or empty if there is no row.
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db::SqliteHandleOf(db), sql.c_str(), -1, &stmt, nullptr),
              SQLITE_OK);
    std::string type;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return type;
  }

  // Declared before dir_ so the folder exists when dir_ is initialised from it; members are built
  // in declaration order.
  test::TempFolder temp_{"schema_test"};
  const fs::path dir_ = temp_.folder();
};

TEST_F(SchemaTest, MasterHoldsEveryTableAndStoredQuery) {
  auto db = NewMaster();
  // The names the programs use, spelled out here so a slip in the schema's
  // own list shows.
  const std::vector<std::string> tables = {
      "M_TAG",          "大項目情報",         "中項目情報",         "小項目情報",
      "M_UNIT",         "パルステーブル",     "日報情報",           "月報情報",
      "年報情報",       "日報ページタイトル", "月報ページタイトル", "年報ページタイトル",
      "日報出力ページ", "月報出力ページ",     "年報出力ページ"};
  // A vector comparison, so this checks creation order as well as names.
  EXPECT_EQ(MasterTableNames(), tables);
  for (const std::string& t : tables) EXPECT_TRUE(db->TableExists(t)) << t;

  const std::vector<std::string> queries = {"日報情報ソート",         "月報情報ソート",
                                            "年報情報ソート",         "日報情報ページ単位抽出",
                                            "月報情報ページ単位抽出", "年報情報ページ単位抽出",
                                            "大項目情報抽出",         "中項目情報抽出",
                                            "小項目情報抽出",         "M_UNITGET"};
  // Unordered: only the set of stored queries matters here, not the order QueryDefNames gives
  // them.
  EXPECT_THAT(db->QueryDefNames(), UnorderedElementsAreArray(queries));
}

TEST_F(SchemaTest, HeadingTablesHoldKeyOneWithAnEmptyName) {
  auto db = NewMaster();
  // NewMaster has already installed the defaults; the loop below still expects exactly one row per
  // table, so a repeat call must add nothing.
  InstallMasterDefaults(*db);  // a second call adds nothing
  const std::pair<std::string, std::string> tables[] = {{"大項目情報", "大項目NO"},
                                                        {"中項目情報", "中項目NO"},
                                                        {"小項目情報", "小項目NO"},
                                                        {"M_UNIT", "単位NO"}};
  for (const auto& [table, key] : tables) {
    auto rs = db->OpenRecordset("SELECT * FROM [" + table + "]", RecordsetType::kSnapshot);
    ASSERT_FALSE(rs->Eof()) << table;
    EXPECT_EQ(rs->Field(key).AsInteger(), 1) << table;
    // The default name is empty text, not Null, so readers of 名称 never see Null.
    EXPECT_TRUE(rs->Field("名称").IsText()) << table;
    EXPECT_EQ(rs->Field("名称").AsText(), "") << table;
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof()) << table;
  }
}

TEST_F(SchemaTest, KeysAreAssignedAndNeverHandedOutTwice) {
  auto db = NewMaster();
  // A heading added by name gets the next key after the no-heading row.
  auto heading = db->OpenRecordset("大項目情報", RecordsetType::kDynaset);
  heading->AddNew();
  heading->SetField("名称", Value("電力"));
  heading->Update();
  heading->Close();
  EXPECT_THAT(Column(*db, "SELECT * FROM 大項目情報 ORDER BY 大項目NO", "大項目NO"),
              ElementsAre("1", "2"));

  db->Execute("INSERT INTO M_TAG (TAG) VALUES ('T1')");
  db->Execute("INSERT INTO M_TAG (TAG) VALUES ('T2')");
  db->Execute("DELETE FROM M_TAG WHERE TAG = 'T2'");
  // T1 got 1 and T2 got 2; after the delete, T3 gets 3, not 2, so the result ordered by TAG is
  // "1", "3".
  db->Execute("INSERT INTO M_TAG (TAG) VALUES ('T3')");
  // T3 must not take over T2's number: old data and layout rows still
  // point at it.
  EXPECT_THAT(Column(*db, "SELECT * FROM M_TAG ORDER BY TAG", "TAG_ID"), ElementsAre("1", "3"));
}

// With binary collation uppercase letters sort before lowercase ones, and a non-ASCII character's
// UTF-8 lead byte is above every ASCII byte, so ア comes last.
TEST_F(SchemaTest, TagsSortByTheirBytes) {
  auto db = NewMaster();
  for (const char* tag : {"b", "ア", "B", "a", "A1"}) {
    db->Execute("INSERT INTO M_TAG (TAG) VALUES (?)", {Value(tag)});
  }
  EXPECT_THAT(Column(*db, "SELECT * FROM M_TAG ORDER BY TAG", "TAG"),
              ElementsAre("A1", "B", "a", "b", "ア"));
}

TEST_F(SchemaTest, PageQueriesJoinTheLayoutWithTheTagMaster) {
  auto db = NewMaster();
  // FLOW becomes TAG_ID 1 with every heading, unit, kind and flag set; RUN becomes TAG_ID 2 with
  // its heading columns left unset.
  db->Execute(
      "INSERT INTO M_TAG (TAG, 有効桁, 大項目NO, 中項目NO, 小項目NO, 単位NO, P種別, 収集種別, 種別,"
      " TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG) VALUES ('FLOW', '0.00', 2, 3, 4, 5, 1, 0, 4, 1, 0, "
      "1, 0)");
  // A tag whose headings were never set has none: its numbers stay Null,
  // never 1, which is a heading of its own.
  db->Execute("INSERT INTO M_TAG (TAG, 有効桁, P種別) VALUES ('RUN', '0', 6)");

  for (const std::string kind : {"日報", "月報", "年報"}) {
    SCOPED_TRACE(kind);
    const std::string layout = "[" + kind + "情報]";
    // Rows are (page, item, tag): page 1 holds items 3, 1 and 2, and page 2 holds item 1; item 2
    // points at tag 99, which was never added.
    const char* rows[] = {"(1, 3, 2)", "(1, 1, 1)", "(1, 2, 99)", "(2, 1, 2)"};  // 99: gone
    for (const char* r : rows) {
      db->Execute("INSERT INTO " + layout + " (ページNO, 項目NO, TAG_ID) VALUES " + r);
    }
    db::QueryDef query = db->GetQueryDef(kind + "情報ページ単位抽出");
    // Set_Date picks the page: 1 selects the three page-1 rows, ordered by item, and the page-2
    // row is left out.
    query.SetParameter("Set_Date", Value(1));
    auto rs = query.OpenRecordset(RecordsetType::kSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("項目NO").AsInteger(), 1);
    EXPECT_EQ(rs->Field("TAG_ID").AsInteger(), 1);
    EXPECT_EQ(rs->Field("大項目NO").AsInteger(), 2);
    EXPECT_EQ(rs->Field("中項目NO").AsInteger(), 3);
    EXPECT_EQ(rs->Field("小項目NO").AsInteger(), 4);
    EXPECT_EQ(rs->Field("単位NO").AsInteger(), 5);
    EXPECT_EQ(rs->Field("P種別").AsInteger(), 1);
    EXPECT_EQ(rs->Field("有効桁").AsText(), "0.00");
    EXPECT_EQ(rs->Field("種別").AsInteger(), 4);
    EXPECT_EQ(rs->Field("TOTAL_FLG").AsInteger(), 1);
    EXPECT_EQ(rs->Field("AVE_FLG").AsInteger(), 0);
    EXPECT_EQ(rs->Field("MAX_FLG").AsInteger(), 1);
    EXPECT_EQ(rs->Field("MIN_FLG").AsInteger(), 0);
    rs->MoveNext();
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("項目NO").AsInteger(), 3);
    EXPECT_EQ(rs->Field("TAG_ID").AsInteger(), 2);
    for (const char* heading : {"大項目NO", "中項目NO", "小項目NO", "単位NO"}) {
      EXPECT_TRUE(rs->Field(heading).IsNull()) << heading;
    }
    rs->MoveNext();
    // Only items 1 and 3 come back; the row for tag 99 finds no tag to join with and is dropped.
    EXPECT_TRUE(rs->Eof());  // item 2 names a tag that no longer exists

    // No layout row is on page 3, so the same query gives no rows.
    query.SetParameter("Set_Date", Value(3));
    EXPECT_EQ(query.OpenRecordset(RecordsetType::kSnapshot)->RecordCount(), 0);
  }
}

TEST_F(SchemaTest, SortQueriesEndOnTheHighestPage) {
  auto db = NewMaster();
  // Checked before any layout row exists: an empty layout gives an empty, but valid, result.
  EXPECT_EQ(db->OpenRecordset("日報情報ソート", RecordsetType::kSnapshot)->RecordCount(), 0);
  for (const std::string kind : {"日報", "月報", "年報"}) {
    // Pages are inserted as 12, 3, 3, so only an ascending sort by page gives 3 first and 12 last.
    for (const char* r : {"(12, 1, 1)", "(3, 15, 1)", "(3, 1, 1)"}) {
      db->Execute("INSERT INTO [" + kind + "情報] (ページNO, 項目NO, TAG_ID) VALUES " + r);
    }
    auto rs = db->OpenRecordset(kind + "情報ソート", RecordsetType::kSnapshot);
    EXPECT_EQ(rs->Field("ページNO").AsInteger(), 3) << kind;
    rs->MoveLast();
    EXPECT_EQ(rs->Field("ページNO").AsInteger(), 12) << kind;
  }
}

TEST_F(SchemaTest, HeadingQueriesListKeysAndNames) {
  auto db = NewMaster();
  const std::pair<std::string, std::string> lookups[] = {{"大項目情報抽出", "大項目NO"},
                                                         {"中項目情報抽出", "中項目NO"},
                                                         {"小項目情報抽出", "小項目NO"},
                                                         {"M_UNITGET", "単位NO"}};
  db->Execute("INSERT INTO 大項目情報 (名称) VALUES ('受電')");
  // A Null name is stored here; the lookup query must still return it as empty text (checked
  // below).
  db->Execute("INSERT INTO 中項目情報 (名称) VALUES (NULL)");
  // The doubled quote stores the name L'1.
  db->Execute("INSERT INTO 小項目情報 (名称) VALUES ('L''1')");
  db->Execute("INSERT INTO M_UNIT (名称) VALUES ('kWh')");
  const char* names[] = {"受電", "", "L'1", "kWh"};
  for (size_t i = 0; i < 4; ++i) {
    const auto& [query, key] = lookups[i];
    auto rs = db->OpenRecordset(query, RecordsetType::kSnapshot);
    // Each insert above was the first after the default row, so in every table it got key 2.
    rs->FindFirst(key + " = 2");
    ASSERT_FALSE(rs->NoMatch()) << query;
    EXPECT_TRUE(rs->Field("名称").IsText()) << query;  // never Null
    EXPECT_EQ(rs->Field("名称").AsText(), names[i]) << query;
    rs->FindFirst(key + " = 1");
    EXPECT_FALSE(rs->NoMatch()) << query;
  }
}

TEST_F(SchemaTest, CounterMemoryKeepsReadingTextAndTime) {
  auto db = NewMaster();
  const DateTime hour = MakeDateTime(2024, 3, 1, 11);
  auto rs = db->OpenRecordset("パルステーブル", RecordsetType::kDynaset);
  rs->AddNew();
  rs->SetField("TAG_ID", Value(7));
  // Twelve characters with leading zeros; the column is text, so the string comes back exactly as
  // written.
  rs->SetField("data", Value("00123.450000"));
  // The read-time column is named through col::kReadTime, and the value must come back as the same
  // DateTime.
  rs->SetField(col::kReadTime, Value(hour));
  rs->Update();
  rs->Close();
  rs = db->OpenRecordset("SELECT * FROM パルステーブル WHERE TAG_ID = 7", RecordsetType::kSnapshot);
  EXPECT_EQ(rs->Field("data").AsText(), "00123.450000");
  EXPECT_EQ(rs->Field(col::kReadTime).AsDateTime(), hour);
}

TEST_F(SchemaTest, DataTablesHoldTheirColumnsAsText) {
  auto db = NewData();
  // Both lists are compared in order, the order the tables are created in.
  EXPECT_EQ(DataTableNames(), (std::vector<std::string>{"D_DDAT", "D_MDAT", "D_YDAT"}));
  EXPECT_EQ(IntervalTableNames(), (std::vector<std::string>{"D_5DAT", "D_30DAT"}));
  struct Case {
    const char* table;
    int slots;
    const char* key;
  };
  for (const Case& c :
       {Case{"D_DDAT", 24, "2024/3/1"}, Case{"D_MDAT", 31, "2024/3"}, Case{"D_YDAT", 12, "2024"}}) {
    SCOPED_TRACE(c.table);
    ASSERT_TRUE(db->TableExists(c.table));
    const std::string last = "DATA_" + std::to_string(c.slots);
    auto rs = db->OpenRecordset(c.table, RecordsetType::kDynaset);
    rs->AddNew();
    rs->SetField("TAG_ID", Value(1));
    rs->SetField("DATE", Value(c.key));
    rs->SetField("DATA_1", Value("0.00"));
    // The last slot (DATA_24, DATA_31 or DATA_12) exists; one past it must throw (checked below).
    rs->SetField(last, Value("*"));
    rs->SetField("TOTAL", Value("-0.50"));
    rs->SetField("MAX", Value("1E3"));
    // An empty string stays text and does not become Null.
    rs->SetField("MIN", Value(""));
    rs->Update();
    rs->Close();

    const std::string where = std::string(" FROM ") + c.table + " WHERE DATE = '" + c.key + "'";
    rs = db->OpenRecordset("SELECT *" + where, RecordsetType::kSnapshot);
    EXPECT_EQ(rs->Field("DATA_1").AsText(), "0.00");
    EXPECT_EQ(rs->Field(last).AsText(), "*");
    EXPECT_EQ(rs->Field("TOTAL").AsText(), "-0.50");
    EXPECT_EQ(rs->Field("MAX").AsText(), "1E3");
    EXPECT_TRUE(rs->Field("MIN").IsText());
    // Columns never set stay Null.
    EXPECT_TRUE(rs->Field("AVE").IsNull());
    EXPECT_TRUE(rs->Field("DATA_2").IsNull());
    EXPECT_THROW(rs->Field("DATA_" + std::to_string(c.slots + 1)), Failure);
    // typeof reports text even for "0.00", so the engine did not turn the value into a number.
    EXPECT_EQ(StoredType(*db, "SELECT typeof(DATA_1)" + where), "text");
    EXPECT_EQ(StoredType(*db, "SELECT typeof(DATE)" + where), "text");

    // One row per tag and period: a second one is refused, another period
    // or tag is not.
    EXPECT_THROW(db->Execute(std::string("INSERT INTO ") + c.table +
                             " (TAG_ID, DATE) VALUES (1, '" + c.key + "')"),
                 Failure);
    // The same period for another tag is accepted.
    db->Execute(std::string("INSERT INTO ") + c.table + " (TAG_ID, DATE) VALUES (2, '" + c.key +
                "')");
    // Another period for the same tag is accepted.
    db->Execute(std::string("INSERT INTO ") + c.table + " (TAG_ID, DATE) VALUES (1, '1999')");
  }
}

// Unlike the period tables, the interval tables take a DateTime key and a numeric DATA value, with
// a Null DATA allowed.
TEST_F(SchemaTest, IntervalTablesKeyOneValuePerTagAndSlot) {
  auto db = NewData();
  const DateTime slot = MakeDateTime(2024, 1, 5, 7, 30);
  for (const char* table : {"D_5DAT", "D_30DAT"}) {
    SCOPED_TRACE(table);
    auto rs = db->OpenRecordset(table, RecordsetType::kDynaset);
    rs->AddNew();
    rs->SetField("TAG_ID", Value(12));
    rs->SetField("DATE", Value(slot));
    rs->SetField("DATA", Value(12.3));
    rs->Update();
    rs->AddNew();
    rs->SetField("TAG_ID", Value(13));
    rs->SetField("DATE", Value(slot));  // DATA left Null: out of range
    rs->Update();
    rs->Close();

    // Finds the row by both tag and time slot, so a match shows the DATE went in as the same
    // moment.
    rs = db->OpenRecordset(std::string("SELECT * FROM ") + table +
                               " WHERE TAG_ID = 12 AND DATE = #2024/01/05 07:30:00#",
                           RecordsetType::kSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_DOUBLE_EQ(rs->Field("DATA").AsDouble(), 12.3);
    EXPECT_EQ(rs->Field("DATE").AsDateTime(), slot);
    rs = db->OpenRecordset(std::string("SELECT * FROM ") + table + " WHERE TAG_ID = 13",
                           RecordsetType::kSnapshot);
    EXPECT_TRUE(rs->Field("DATA").IsNull());
    // A second row for tag 12 in the same slot is refused.
    EXPECT_THROW(db->Execute(std::string("INSERT INTO ") + table +
                                 " (TAG_ID, DATE, DATA) VALUES (12, ?, 1.0)",
                             {Value(slot)}),
                 Failure);
  }
}

TEST_F(SchemaTest, AnIntervalTableCanBeMadeAgain) {
  auto db = NewData();
  // Drops the table so that CreateIntervalTable is shown to build it anew in a data database that
  // already exists.
  db->DeleteTable("D_30DAT");
  EXPECT_FALSE(db->TableExists("D_30DAT"));
  CreateIntervalTable(*db, "D_30DAT");
  EXPECT_TRUE(db->TableExists("D_30DAT"));
  // D_DDAT is not one of the two interval names, so the call must throw Failure.
  EXPECT_THROW(CreateIntervalTable(*db, "D_DDAT"), Failure);
}

}  // namespace
}  // namespace velmori
