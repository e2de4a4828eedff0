#include "platform/db/db.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_connection.h"
#include "platform/db/db_file.h"
#include "platform/db/db_pg.h"
#include "platform/db/db_uri.h"
#include "testsupport/expect_failure.h"
#include "testsupport/pg_database.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"

namespace velmori::db {
namespace {

namespace fs = std::filesystem;
using test::ExpectFailure;

std::vector<FieldDef> DailyFields() {
  std::vector<FieldDef> f = {{"TAG_ID", "INTEGER", true}, {"DATE", "TEXT", true}};
  for (int i = 1; i <= 3; ++i) f.push_back({"DATA_" + std::to_string(i), "TEXT"});
  f.push_back({"TOTAL", "TEXT"});
  return f;
}

std::vector<FieldDef> IntervalFields() {
  return {{"TAG_ID", "INTEGER", true}, {"DATE", "DATETIME", true}, {"DATA", "REAL"}};
}

enum class EngineKind { kSqlite, kPostgres };

std::string PrintEngine(const ::testing::TestParamInfo<EngineKind>& info) {
  return info.param == EngineKind::kSqlite ? "SQLite" : "PostgreSQL";
}

// A session of its own on the test's database, apart from the layer.
class Session {
 public:
  explicit Session(const std::string& uri) : pg_(PQconnectdb(uri.c_str())) {
    EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
  }
  ~Session() { PQfinish(pg_); }
  std::string Run(const std::string& sql) {
    PGresult* r = PQexec(pg_, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(pg_);
    std::string first = status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return first;
  }

 private:
  PGconn* pg_;
};

// The tables of a data database on a SQLite file; DbEngineTest makes them
// on either engine.
class DbTest : public ::testing::Test {
 protected:
  virtual EngineKind kind() const { return EngineKind::kSqlite; }
  bool OnServer() const { return kind() == EngineKind::kPostgres; }

  void SetUp() override {
    if (OnServer()) {
      if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
      server_ = std::make_unique<test::PgDatabase>();
      db_ = Database::OpenServer(server_->uri(), "public");
      path_ = db_->path();
    } else {
      path_ = (dir_ / "LXData.mdb").string();
      db_ = Database::Create(path_);
    }
    db_->CreateTable("D_DDAT", DailyFields());
    db_->CreateIndex("D_DDAT", "PrimaryKey", {"TAG_ID", "DATE"}, true, true);
    db_->CreateTable("D_5DAT", IntervalFields());
    db_->CreateIndex("D_5DAT", "D_5DAT", {"DATE", "TAG_ID"}, true, true);
  }
  void TearDown() override { db_.reset(); }

  // The database as another program opens it.
  std::unique_ptr<Database> OpenAgain() const {
    return OnServer() ? Database::OpenServer(server_->uri(), "public") : Database::Open(path_);
  }
  // What each engine's message says of a failed constraint.
  const char* NotNullText() const { return OnServer() ? "not-null" : "NOT NULL"; }
  const char* UniqueText() const { return OnServer() ? "unique" : "UNIQUE"; }

  // Adds a daily row the way the aggregation passes do: find, else add.
  static void Store(Recordset& rs, int tag, const std::string& date, const std::string& field,
                    const Value& v) {
    bool found = false;
    if (rs.RecordCount() > 0) {
      rs.FindFirst("TAG_ID = " + std::to_string(tag));
      found = !rs.NoMatch();
    }
    if (found) {
      rs.Edit();
    } else {
      rs.AddNew();
      rs.SetField("TAG_ID", tag);
      rs.SetField("DATE", date);
    }
    rs.SetField(field, v);
    rs.Update();
  }

  int64_t Count(Database& db, const std::string& sql) {
    auto rs = db.OpenRecordset(sql, RecordsetType::kSnapshot);
    return rs->RecordCount();
  }

  test::TempFolder temp_{"velmori-db"};
  const fs::path dir_ = temp_.folder();
  std::unique_ptr<test::PgDatabase> server_;
  std::string path_;
  std::unique_ptr<Database> db_;
};

// The same on each engine: a SQLite file, and a PostgreSQL server's
// database when VELMORI_TEST_PG names a cluster.
class DbEngineTest : public DbTest, public ::testing::WithParamInterface<EngineKind> {
 protected:
  EngineKind kind() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Engines, DbEngineTest,
                         ::testing::Values(EngineKind::kSqlite, EngineKind::kPostgres),
                         PrintEngine);

TEST_F(DbTest, OpenFailsForMissingAndForeignFiles) {
  std::string missing = (dir_ / "nothing.mdb").string();
  ExpectFailure(err::kDbCannotOpen, [&] { Database::Open(missing); }, {missing});

  std::string text = (dir_ / "text.mdb").string();
  std::ofstream(text) << "this is no database, just some text that is long enough\n";
  ExpectFailure(err::kDbNotDatabase, [&] { Database::Open(text); }, {text});

  std::string empty = (dir_ / "empty.mdb").string();
  std::ofstream{empty};
  ExpectFailure(err::kDbNotDatabase, [&] { Database::Open(empty); }, {empty});

  ExpectFailure(err::kDbGeneric, [&] { Database::Create(path_); }, {path_});
  EXPECT_NO_THROW(Database::Open(path_));
}

TEST_P(DbEngineTest, EmptySetHasNoCurrentRecord) {
  auto rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_TRUE(rs->Eof());
  EXPECT_TRUE(rs->Bof());
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->MoveFirst(); }, {"No current record."});
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->MoveLast(); });
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->Field("TAG_ID"); });
}

TEST_P(DbEngineTest, DynasetFindsItsOwnAddedRows) {
  auto rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  // Two passes over 50 tags: the first adds every row, the second finds
  // each one (the index follows the added rows) and edits it.
  for (int tag = 1; tag <= 50; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "1.0");
  for (int tag = 50; tag >= 1; --tag) Store(*rs, tag, "2024/1/5", "DATA_2", std::to_string(tag));
  EXPECT_EQ(rs->RecordCount(), 50);
  EXPECT_EQ(Count(*db_, "D_DDAT"), 50);

  rs->FindFirst("TAG_ID = 5");
  ASSERT_FALSE(rs->NoMatch());
  EXPECT_EQ(rs->Field("tag_id"), Value(5));  // names compare without case
  EXPECT_EQ(rs->Field("DATA_1"), Value("1.0"));
  EXPECT_EQ(rs->Field("DATA_2"), Value("5"));
  EXPECT_TRUE(rs->Field("DATA_3").IsNull());

  rs->FindFirst("TAG_ID = 51");
  EXPECT_TRUE(rs->NoMatch());
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->Field("TAG_ID"); });
  rs->FindFirst("[TAG_ID] = 7 AND DATE = '2024/1/5'");
  EXPECT_FALSE(rs->NoMatch());
  rs->FindFirst("DATE", Value("2024/1/5"));
  EXPECT_EQ(rs->Field("TAG_ID"), Value(1));
  ExpectFailure(err::kDbItemNotFound, [&] { rs->Field("NOPE"); },
                {"Item not found in this collection.", "NOPE"});
  ExpectFailure(err::kDbItemNotFound, [&] { rs->FindFirst("NOPE = 1"); });

  // Walk in order: the added rows come last, in the order they were added.
  int seen = 0;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) ++seen;
  EXPECT_EQ(seen, 50);
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->MoveNext(); });
  rs->MoveLast();
  EXPECT_EQ(rs->Field("TAG_ID"), Value(50));
  // And back: from the last row to before the first, where nothing is
  // current and a further step back fails.
  seen = 0;
  for (; !rs->Bof(); rs->MovePrevious()) ++seen;
  EXPECT_EQ(seen, 50);
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->Field("TAG_ID"); });
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->MovePrevious(); });
  // From past the last row one step back is the last row.
  rs->MoveLast();
  rs->MoveNext();
  rs->MovePrevious();
  EXPECT_EQ(rs->Field("TAG_ID"), Value(50));
}

TEST_P(DbEngineTest, FindFirstTakesRepeatedValuesInRowOrderAsRowsComeAndGo) {
  auto rs = db_->OpenRecordset("D_DDAT");
  const char* firsts[] = {"a", "b", "a", "a"};
  for (int tag = 1; tag <= 4; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", firsts[tag - 1]);
  rs->FindFirst("DATA_1", Value("a"));
  EXPECT_EQ(rs->Field("TAG_ID"), Value(1));
  rs->Delete();
  rs->FindFirst("DATA_1", Value("a"));
  EXPECT_EQ(rs->Field("TAG_ID"), Value(3));
  // A row added after the set was searched is found after the others.
  Store(*rs, 5, "2024/1/5", "DATA_1", "a");
  rs->FindFirst("DATA_1 = 'a' AND TAG_ID = 5");
  EXPECT_EQ(rs->Field("TAG_ID"), Value(5));
  // An edit moves a row from one value to another.
  Store(*rs, 3, "2024/1/5", "DATA_1", "b");
  rs->FindFirst("DATA_1", Value("a"));
  EXPECT_EQ(rs->Field("TAG_ID"), Value(4));
  rs->FindFirst("DATA_1 = 'b' AND TAG_ID = 3");
  EXPECT_FALSE(rs->NoMatch());

  // A pending edit shows the fields set over the row's others, until it is
  // cancelled.
  rs->Edit();
  rs->SetField("DATA_2", "new");
  EXPECT_EQ(rs->Field("DATA_1"), Value("b"));
  EXPECT_EQ(rs->Field("DATA_2"), Value("new"));
  rs->CancelUpdate();
  EXPECT_TRUE(rs->Field("DATA_2").IsNull());
}

TEST_P(DbEngineTest, PendingRowRules) {
  auto rs = db_->OpenRecordset("D_DDAT");
  ExpectFailure(err::kDbUpdateWithoutAddNew, [&] { rs->Update(); },
                {"Update or CancelUpdate without AddNew or Edit."});
  ExpectFailure(err::kDbUpdateWithoutAddNew, [&] { rs->SetField("DATA_1", "1"); });
  ExpectFailure(err::kDbUpdateWithoutAddNew, [&] { rs->CancelUpdate(); });
  ExpectFailure(err::kDbNoCurrentRecord, [&] { rs->Edit(); });
  EXPECT_FALSE(rs->EditPending());

  rs->AddNew();
  rs->SetField("TAG_ID", 1);
  rs->SetField("DATE", "2024/1/5");
  EXPECT_EQ(rs->Field("TAG_ID"), Value(1));  // the pending row
  EXPECT_TRUE(rs->EditPending());
  rs->CancelUpdate();
  EXPECT_FALSE(rs->EditPending());
  EXPECT_EQ(Count(*db_, "D_DDAT"), 0);

  // A move discards the pending row.
  Store(*rs, 1, "2024/1/5", "DATA_1", "x");
  rs->Edit();
  rs->SetField("DATA_1", "changed");
  rs->MoveFirst();
  EXPECT_FALSE(rs->EditPending());
  EXPECT_EQ(rs->Field("DATA_1"), Value("x"));
  ExpectFailure(err::kDbUpdateWithoutAddNew, [&] { rs->Update(); });

  // A failed Update keeps the row pending; nothing reaches the table.
  rs->AddNew();
  rs->SetField("DATA_1", "no key");
  ExpectFailure(err::kDbGeneric, [&] { rs->Update(); }, {NotNullText(), path_});
  EXPECT_TRUE(rs->EditPending());
  rs->CancelUpdate();
  EXPECT_EQ(Count(*db_, "D_DDAT"), 1);
  // So does a step before the write that fails.
  rs->MoveFirst();
  rs->Edit();
  ExpectFailure(13, [&] { rs->Update([](Recordset&) { throw Failure(13, "step", "no"); }); });
  EXPECT_TRUE(rs->EditPending());
}

// An Edit that fails leaves no row pending. A caller that goes on to store
// the row all the same (a pass that logs a failure of its own step and
// then stores) is told what failed the Edit, not that nothing is pending,
// until the next move.
TEST_P(DbEngineTest, StoringAfterAFailedEditReportsWhatFailedTheEdit) {
  struct Case {
    const char* name;
    bool server_only;
    const char* cause;
  };
  const Case cases[] = {
      {"row_deleted_by_another_program", false, "Record is deleted"},
      {"connection_lost", true, "connection to the database server was lost"},
  };
  for (const Case& c : cases) {
    if (c.server_only && !OnServer()) continue;
    SCOPED_TRACE(c.name);
    db_->Execute("DELETE FROM D_DDAT");
    db_->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (1, '2024/1/5', 'x')");
    auto db = OpenAgain();
    auto rows = db->OpenRecordset("SELECT * FROM D_DDAT");
    rows->FindFirst("TAG_ID = 1");
    if (c.server_only) {
      const Value pid = db->OpenRecordset("SELECT pg_backend_pid() AS pid")->Field("pid");
      Session(server_->uri()).Run("SELECT pg_terminate_backend(" + pid.AsText() + ")");
    } else {
      db_->Execute("DELETE FROM D_DDAT WHERE TAG_ID = 1");
    }
    ExpectFailure(err::kDbGeneric, [&] { rows->Edit(); }, {c.cause});
    EXPECT_FALSE(rows->EditPending());
    ExpectFailure(err::kDbGeneric, [&] { rows->SetField("DATA_1", "y"); }, {c.cause});
    ExpectFailure(err::kDbGeneric, [&] { rows->Update(); }, {c.cause});
    ExpectFailure(err::kDbGeneric, [&] { rows->Update([](Recordset&) {}); }, {c.cause});
    ExpectFailure(err::kDbGeneric, [&] { rows->CancelUpdate(); }, {c.cause});
    rows->FindFirst("TAG_ID = 1");
    ExpectFailure(err::kDbUpdateWithoutAddNew, [&] { rows->Update(); });
  }
}

TEST_P(DbEngineTest, ValuesKeepTheirKind) {
  auto rs = db_->OpenRecordset("D_DDAT");
  rs->AddNew();
  rs->SetField("TAG_ID", "12");  // a number text into a number column
  rs->SetField("DATE", "2024/1/5");
  rs->SetField("DATA_1", "0.00");
  rs->SetField("DATA_2", "");
  rs->SetField("DATA_3", 12.5);  // a number into a text column becomes its text
  rs->Update();

  auto snap = db_->OpenRecordset("D_DDAT", RecordsetType::kSnapshot);
  EXPECT_EQ(snap->Field("TAG_ID"), Value(12));
  EXPECT_EQ(snap->Field("DATA_1"), Value("0.00"));
  EXPECT_EQ(snap->Field("DATA_2"), Value(""));
  EXPECT_FALSE(snap->Field("DATA_2").IsNull());
  EXPECT_EQ(snap->Field("DATA_3"), Value("12.5"));
  EXPECT_TRUE(snap->Field("TOTAL").IsNull());
  EXPECT_EQ(rs->Field("DATA_3"), snap->Field("DATA_3"));  // the dynaset shows what is stored

  rs->Edit();
  ExpectFailure(err::kTypeMismatch, [&] { rs->SetField("TAG_ID", "abc"); },
                {OnServer() ? "tag_id" : "TAG_ID"});
  rs->SetField("TOTAL", Value());
  rs->SetField("DATA_1", "12.50");
  rs->Update();
  EXPECT_EQ(db_->OpenRecordset("D_DDAT")->Field("DATA_1"), Value("12.50"));
  EXPECT_EQ(snap->FieldCount(), 6);
  EXPECT_EQ(snap->FieldIndex("DATE"), 1);  // a server's names are in lower case
}

TEST_P(DbEngineTest, SnapshotDoesNotChange) {
  auto writer = db_->OpenRecordset("D_DDAT");
  Store(*writer, 1, "2024/1/5", "DATA_1", "1");
  auto snap = db_->OpenRecordset("SELECT * FROM D_DDAT ORDER BY TAG_ID", RecordsetType::kSnapshot);

  auto other = OpenAgain();
  auto rs = other->OpenRecordset("D_DDAT");
  Store(*rs, 2, "2024/1/5", "DATA_1", "2");
  rs->FindFirst("TAG_ID = 1");
  rs->Edit();
  rs->SetField("DATA_1", "changed");
  rs->Update();

  EXPECT_EQ(snap->RecordCount(), 1);
  EXPECT_EQ(snap->Field("DATA_1"), Value("1"));
  ExpectFailure(err::kDbGeneric, [&] { snap->AddNew(); }, {"read-only"});
  EXPECT_EQ(Count(*db_, "D_DDAT"), 2);

  // Edit reads the row afresh: the other program's change is kept, and it
  // is what the row shows.
  writer->FindFirst("TAG_ID = 1");
  writer->Edit();
  EXPECT_EQ(writer->Field("DATA_1"), Value("changed"));
  writer->SetField("DATA_2", "mine");
  writer->Update();
  auto check = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE TAG_ID = 1");
  EXPECT_EQ(check->Field("DATA_1"), Value("changed"));
  EXPECT_EQ(check->Field("DATA_2"), Value("mine"));
}

TEST_P(DbEngineTest, DateTimesRoundTripAndLiteralsSelectAndDelete) {
  auto rs = db_->OpenRecordset("D_5DAT");
  DateTime times[] = {MakeDateTime(2024, 1, 4, 23, 55), MakeDateTime(2024, 1, 5),
                      MakeDateTime(2024, 1, 5, 7, 0)};
  for (DateTime t : times) {
    rs->AddNew();
    rs->SetField("TAG_ID", 3);
    rs->SetField("DATE", t);
    rs->SetField("DATA", 1.25);
    rs->Update();
  }
  rs->AddNew();
  rs->SetField("TAG_ID", 4);
  rs->SetField("DATE", "2024/1/5 7:00:00");  // a date text is taken as its date
  rs->Update();
  EXPECT_EQ(rs->Field("DATE"), Value(times[2]));
  ExpectFailure(err::kTypeMismatch, [&] {
    rs->AddNew();
    rs->SetField("DATE", "yesterday");
  });
  rs->CancelUpdate();

  auto slot = db_->OpenRecordset(
      "SELECT * FROM D_5DAT WHERE DATE = #2024/01/05 7:00:00# AND "
      "TAG_ID = 3");
  ASSERT_EQ(slot->RecordCount(), 1);
  EXPECT_TRUE(slot->Field("DATE").IsDateTime());
  EXPECT_EQ(slot->Field("DATE").AsDateTime(), times[2]);
  EXPECT_EQ(slot->Field("DATA"), Value(1.25));
  // Stored as one text form, so that comparisons order correctly.
  auto raw = db_->OpenRecordset("SELECT CAST(DATE AS TEXT) AS RAW FROM D_5DAT ORDER BY DATE",
                                RecordsetType::kSnapshot);
  EXPECT_EQ(raw->Field("RAW"), Value("2024-01-04 23:55:00"));

  db_->Execute("DELETE FROM D_5DAT WHERE DATE <= #2024/01/05#");
  EXPECT_EQ(Count(*db_, "D_5DAT"), 2);
  db_->Execute("DELETE FROM D_5DAT WHERE DATE = #2024/1/5 7:00:00# AND TAG_ID = ?", {4});
  EXPECT_EQ(Count(*db_, "D_5DAT"), 1);
  ExpectFailure(err::kDbSyntax,
                [&] { db_->Execute("DELETE FROM D_5DAT WHERE DATE = #2024/1/32#"); }, {path_});
}

TEST_P(DbEngineTest, ExecuteDeletesByTextKey) {
  auto rs = db_->OpenRecordset("D_DDAT");
  for (const char* date : {"2024/1/5", "2024/1/6"})
    for (int tag = 1; tag <= 3; ++tag) {
      rs->AddNew();
      rs->SetField("TAG_ID", tag);
      rs->SetField("DATE", date);
      rs->Update();
    }
  db_->Execute("DELETE FROM D_DDAT WHERE DATE = '2024/1/5'");
  EXPECT_EQ(Count(*db_, "D_DDAT"), 3);
  EXPECT_EQ(Count(*db_, "SELECT * FROM D_DDAT WHERE DATE = '2024/1/6'"), 3);
  ExpectFailure(err::kDbTableNotFound,
                [&] { db_->Execute("DELETE FROM D_XDAT WHERE DATE = '2024/1/5'"); },
                {"D_XDAT", path_});
  ExpectFailure(err::kDbTableNotFound, [&] { db_->OpenRecordset("D_XDAT"); }, {"D_XDAT"});
}

TEST_P(DbEngineTest, RecordsetDeleteAndReadOnlyJoins) {
  auto rs = db_->OpenRecordset("D_DDAT");
  for (int tag = 1; tag <= 3; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "1");
  rs->FindFirst("TAG_ID = 2");
  rs->Delete();
  ExpectFailure(err::kDbGeneric, [&] { rs->Field("TAG_ID"); }, {"deleted"});
  rs->MoveNext();
  EXPECT_EQ(rs->Field("TAG_ID"), Value(3));
  rs->FindFirst("TAG_ID = 2");
  EXPECT_TRUE(rs->NoMatch());
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(Count(*db_, "D_DDAT"), 2);
  // With the last rows gone the engine hands out their rowids again; the
  // new row is still a row of its own in the set.
  rs->MoveLast();
  rs->Delete();
  Store(*rs, 4, "2024/1/5", "DATA_1", "4");
  EXPECT_EQ(rs->Field("TAG_ID"), Value(4));
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->FindFirst("TAG_ID = 4");
  EXPECT_FALSE(rs->NoMatch());

  auto join =
      db_->OpenRecordset("SELECT * FROM D_DDAT INNER JOIN D_5DAT ON D_DDAT.TAG_ID = D_5DAT.TAG_ID");
  ExpectFailure(err::kDbGeneric, [&] { join->AddNew(); }, {"read-only"});
}

TEST_P(DbEngineTest, StoredQueryWithParameter) {
  db_->CreateTable("日報情報",
                   {{"ページNO", "INTEGER"}, {"項目NO", "INTEGER"}, {"TAG_ID", "INTEGER"}});
  db_->CreateTable("M_TAG", {{"TAG_ID", "INTEGER"}, {"TAG", "TEXT"}});
  auto items = db_->OpenRecordset("日報情報");
  auto tags = db_->OpenRecordset("[M_TAG]");
  for (int i = 1; i <= 4; ++i) {
    items->AddNew();
    items->SetField("ページNO", 1 + i % 2);
    items->SetField("項目NO", 5 - i);
    items->SetField("TAG_ID", 10 + i);
    items->Update();
    tags->AddNew();
    tags->SetField("TAG_ID", 10 + i);
    tags->SetField("TAG", "T" + std::to_string(i));
    tags->Update();
  }
  db_->CreateQueryDef("日報情報ページ単位抽出",
                      "SELECT * FROM [日報情報] INNER JOIN M_TAG ON [日報情報].TAG_ID = "
                      "M_TAG.TAG_ID WHERE [ページNO] = [Set_Date] ORDER BY [項目NO]",
                      {"Set_Date"});
  db_->CreateQueryDef("M_TAGGET", "SELECT * FROM M_TAG ORDER BY TAG");
  EXPECT_EQ(db_->QueryDefNames(), (std::vector<std::string>{"M_TAGGET", "日報情報ページ単位抽出"}));

  QueryDef q = db_->GetQueryDef("日報情報ページ単位抽出");
  q.SetParameter("set_date", 2);
  auto page = q.OpenRecordset();
  ASSERT_EQ(page->RecordCount(), 2);
  EXPECT_EQ(page->Field("項目NO"), Value(2));
  EXPECT_EQ(page->Field("TAG"), Value("T3"));
  page->FindFirst("項目NO = 4");
  EXPECT_EQ(page->Field("M_TAG.TAG_ID"), Value(11));

  ExpectFailure(err::kDbGeneric,
                [&] { db_->OpenRecordset("日報情報ページ単位抽出", RecordsetType::kSnapshot); },
                {"Set_Date"});
  ExpectFailure(err::kDbItemNotFound, [&] { db_->GetQueryDef("NoSuchQuery"); },
                {"Item not found in this collection.", "NoSuchQuery"});
  ExpectFailure(err::kDbItemNotFound, [&] { q.SetParameter("Page", 1); }, {"Page"});
  EXPECT_EQ(db_->OpenRecordset("M_TAGGET", RecordsetType::kSnapshot)->Field("TAG"), Value("T1"));
  ExpectFailure(err::kDbTableNotFound, [&] { db_->CreateQueryDef("Bad", "SELECT * FROM Nowhere"); },
                {"Nowhere"});
}

TEST_P(DbEngineTest, AddingARowAnotherProgramJustAddedEditsIt) {
  DateTime slot = MakeDateTime(2024, 1, 5, 7, 5);
  auto mine = db_->OpenRecordset("SELECT * FROM D_5DAT WHERE DATE = #2024/1/5 7:05:00#");
  ASSERT_EQ(mine->RecordCount(), 0);

  auto other = OpenAgain();
  auto theirs = other->OpenRecordset("D_5DAT");
  theirs->AddNew();
  theirs->SetField("TAG_ID", 7);
  theirs->SetField("DATE", slot);
  theirs->SetField("DATA", 1.0);
  theirs->Update();

  mine->AddNew();
  mine->SetField("TAG_ID", 7);
  mine->SetField("DATE", slot);
  mine->SetField("DATA", 2.5);
  mine->Update();
  EXPECT_EQ(mine->Field("DATA"), Value(2.5));
  EXPECT_EQ(mine->RecordCount(), 1);
  mine->FindFirst("TAG_ID = 7");
  EXPECT_FALSE(mine->NoMatch());

  auto all = other->OpenRecordset("D_5DAT", RecordsetType::kSnapshot);
  ASSERT_EQ(all->RecordCount(), 1);
  EXPECT_EQ(all->Field("DATA"), Value(2.5));
  EXPECT_EQ(all->Field("DATE"), Value(slot));

  // Adding a row the set already holds is the caller's duplicate, not a
  // race: it fails and the stored row keeps its value.
  mine->AddNew();
  mine->SetField("TAG_ID", 7);
  mine->SetField("DATE", slot);
  mine->SetField("DATA", 9.0);
  ExpectFailure(err::kDbGeneric, [&] { mine->Update(); }, {UniqueText(), path_});
  EXPECT_EQ(other->OpenRecordset("D_5DAT")->Field("DATA"), Value(2.5));
}

TEST_P(DbEngineTest, AStepBeforeTheWriteSeesWhatOtherProgramsStoredMeanwhile) {
  // A row total worked out when the row is stored, as the row summaries are.
  auto total = [](Recordset& r) {
    int64_t sum = 0;
    for (const char* f : {"DATA_1", "DATA_2", "DATA_3"}) {
      if (!r.Field(f).IsNull()) sum += r.Field(f).AsInteger();
    }
    r.SetField("TOTAL", std::to_string(sum));
  };
  auto other = OpenAgain();
  const std::string day = "SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'";
  auto mine = db_->OpenRecordset(day);
  auto theirs = other->OpenRecordset(day);

  // Both add the row; theirs is stored first.
  theirs->AddNew();
  theirs->SetField("TAG_ID", 1);
  theirs->SetField("DATE", "2024/1/5");
  theirs->SetField("DATA_2", "20");
  mine->AddNew();
  mine->SetField("TAG_ID", 1);
  mine->SetField("DATE", "2024/1/5");
  mine->SetField("DATA_1", "10");
  theirs->Update(total);
  mine->Update(total);
  EXPECT_EQ(mine->Field("TOTAL"), Value("30"));
  EXPECT_EQ(mine->Field("DATA_2"), Value("20"));

  // Both edit it; each total covers the other's cell.
  theirs->MoveFirst();
  theirs->Edit();
  mine->Edit();
  mine->SetField("DATA_3", "5");
  mine->Update(total);
  theirs->SetField("DATA_2", "25");
  theirs->Update(total);
  auto stored = db_->OpenRecordset(day, RecordsetType::kSnapshot);
  ASSERT_EQ(stored->RecordCount(), 1);
  EXPECT_EQ(stored->Field("DATA_1"), Value("10"));
  EXPECT_EQ(stored->Field("DATA_2"), Value("25"));
  EXPECT_EQ(stored->Field("DATA_3"), Value("5"));
  EXPECT_EQ(stored->Field("TOTAL"), Value("40"));

  // A step that fails stores nothing and releases the lock.
  mine->Edit();
  mine->SetField("DATA_1", "99");
  ExpectFailure(err::kDbItemNotFound,
                [&] { mine->Update([](Recordset& r) { r.SetField("NOPE", 1); }); });
  mine->CancelUpdate();
  theirs->Edit();
  theirs->SetField("DATA_3", "6");
  theirs->Update(total);
  EXPECT_EQ(db_->OpenRecordset(day, RecordsetType::kSnapshot)->Field("TOTAL"), Value("41"));
}

// In a transaction a set takes its rows as the table holds them only while
// nothing but the set itself has changed the database since it read them:
// another program's commit before the transaction, a write of another set
// of the same program, and a transaction undone all make it read afresh.
TEST_P(DbEngineTest, InATransactionASetTrustsItsRowsOnlyWhileNothingElseChangedThem) {
  const auto total = [](Recordset& r) {
    int64_t sum = 0;
    for (const char* f : {"DATA_1", "DATA_2", "DATA_3"}) {
      if (!r.Field(f).IsNull()) sum += r.Field(f).AsInteger();
    }
    r.SetField("TOTAL", std::to_string(sum));
  };
  const std::string day = "SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'";
  {
    auto rs = db_->OpenRecordset("D_DDAT");
    for (int tag = 1; tag <= 3; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "1");
  }
  // Each case on a set of its own, read in a transaction (a set read
  // outside one is read again in the next one): after any of them a set
  // stops trusting its rows for good.
  std::unique_ptr<Recordset> mine;
  const auto edit = [&](int tag, const char* field, const char* v) {
    mine->FindFirst("TAG_ID", Value(tag));
    ASSERT_FALSE(mine->NoMatch());
    mine->Edit();
    mine->SetField(field, v);
    mine->Update(total);
  };

  {
    Transaction t(*db_);
    mine = db_->OpenRecordset(day);
    edit(2, "DATA_3", "3");
    db_->Execute("UPDATE D_DDAT SET DATA_2 = '7' WHERE TAG_ID = 2");
    edit(2, "DATA_3", "3");  // sees the other statement's cell
    t.Commit();
  }

  {
    Transaction t(*db_);
    mine = db_->OpenRecordset(day);
    edit(3, "DATA_1", "50");
  }  // undone
  {
    Transaction t(*db_);
    edit(3, "DATA_2", "2");  // sees the cell as it was
    t.Commit();
  }

  {
    Transaction t(*db_);
    mine = db_->OpenRecordset(day);
    t.Commit();
  }
  auto other = OpenAgain();
  other->Execute("UPDATE D_DDAT SET DATA_2 = '20' WHERE TAG_ID = 1");
  {
    Transaction t(*db_);
    edit(1, "DATA_3", "3");  // sees the other program's cell
    t.Commit();
  }

  auto stored = other->OpenRecordset(day + " ORDER BY TAG_ID", RecordsetType::kSnapshot);
  for (const char* expected : {"24", "11", "3"}) {
    EXPECT_EQ(stored->Field("TOTAL"), Value(expected));
    stored->MoveNext();
  }
}

// An added row shows what the table holds: the fields the engine filled in
// itself (a default, the key) as well as the ones set.
TEST_P(DbEngineTest, AnAddedRowShowsWhatTheEngineFilledIn) {
  db_->Execute(
      "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, KIND TEXT DEFAULT 'x', N NUMERIC)");
  auto rs = db_->OpenRecordset("T");
  rs->AddNew();
  rs->SetField("NAME", "a");
  rs->SetField("N", "12");
  rs->Update();
  EXPECT_EQ(rs->Field("ID"), Value(1));
  EXPECT_EQ(rs->Field("KIND"), Value("x"));
  EXPECT_EQ(rs->Field("N"), Value(12));  // as the column keeps it
  rs->AddNew();
  rs->SetField("ID", 7);
  rs->SetField("NAME", "b");
  rs->SetField("KIND", "y");
  rs->Update();
  EXPECT_EQ(rs->Field("ID"), Value(7));
  EXPECT_EQ(rs->Field("KIND"), Value("y"));
  EXPECT_EQ(rs->Field("N"), Value());
}

TEST_P(DbEngineTest, FieldsByNumberAndWholeNumbersFoundByValue) {
  auto rs = db_->OpenRecordset("D_5DAT");
  const int tag = rs->FieldIndex("tag_id");
  const int data = rs->FieldIndex("DATA");
  EXPECT_EQ(rs->FieldIndex("TAG_ID"), tag);
  for (int i = 1; i <= 3; ++i) {
    rs->AddNew();
    rs->SetField(tag, 10 + i);
    rs->SetField("DATE", MakeDateTime(2024, 1, 5, 0, 5 * i));
    rs->SetField(data, i == 2 ? Value(2.5) : Value(2.0 * i));
    rs->Update();
  }
  rs->FindFirst(data, Value(6));  // stored as 6.0
  ASSERT_FALSE(rs->NoMatch());
  EXPECT_EQ(rs->Field(tag), Value(13));
  rs->FindFirst(tag, Value(12.0));
  EXPECT_EQ(rs->Field(data), Value(2.5));
  rs->FindFirst("DATA", Value(2.5));
  EXPECT_EQ(rs->Field(tag), Value(12));
  for (const Value& none : {Value("11"), Value(11.5), Value()}) {
    rs->FindFirst(tag, none);
    EXPECT_TRUE(rs->NoMatch());
  }
  ExpectFailure(err::kDbItemNotFound, [&] { rs->FieldIndex("NOPE"); }, {"NOPE"});
  ExpectFailure(err::kDbItemNotFound, [&] { rs->MoveFirst(), rs->Field(rs->FieldCount()); });
}

TEST_P(DbEngineTest, SchemaOperations) {
  // Index names belong to their table, as the installation's tables expect.
  db_->CreateTable("D_30DAT", IntervalFields());
  db_->CreateIndex("D_30DAT", "D_5DAT", {"DATE", "TAG_ID"}, true, true);
  EXPECT_TRUE(db_->TableExists("D_30DAT"));
  EXPECT_TRUE(db_->TableExists("d_30dat"));
  db_->DeleteTable("D_30DAT");
  EXPECT_FALSE(db_->TableExists("D_30DAT"));
  ExpectFailure(err::kDbItemNotFound, [&] { db_->DeleteTable("D_30DAT"); }, {"D_30DAT"});
  ExpectFailure(err::kDbGeneric, [&] { db_->CreateTable("D_5DAT", IntervalFields()); },
                {"D_5DAT", path_});
  ExpectFailure(err::kDbSyntax, [&] {
    db_->CreateTable("X", {{"A", "TEXT); DROP TABLE D_5DAT; --"}});
  });
}

// A transaction keeps all of its writes or none: tables made and dropped
// and rows stored through a record set alike.
TEST_P(DbEngineTest, AFailedStatementInATransactionIsUndoneAlone) {
  Transaction t(*db_);
  auto rs = db_->OpenRecordset("D_DDAT");
  Store(*rs, 1, "2024/1/5", "DATA_1", "1");
  ExpectFailure(err::kDbGeneric,
                [&] { db_->Execute("INSERT INTO D_DDAT (DATA_1) VALUES ('no key')"); });
  Store(*rs, 2, "2024/1/5", "DATA_1", "2");
  Store(*rs, 1, "2024/1/5", "DATA_2", "x");
  t.Commit();
  EXPECT_EQ(Count(*OpenAgain(), "SELECT * FROM D_DDAT WHERE DATA_1 IS NOT NULL"), 2);
  EXPECT_EQ(Count(*OpenAgain(), "SELECT * FROM D_DDAT WHERE DATA_2 = 'x'"), 1);
}

TEST_P(DbEngineTest, TransactionKeepsAllOrNothing) {
  Store(*db_->OpenRecordset("D_DDAT"), 1, "2024/1/5", "DATA_1", "1");
  {
    Transaction t(*db_);
    db_->DeleteTable("D_5DAT");
    db_->CreateTable("D_30DAT", IntervalFields());
    Store(*db_->OpenRecordset("D_DDAT"), 2, "2024/1/5", "DATA_1", "2");
    ExpectFailure(err::kDbGeneric, [&] { Transaction nested(*db_); }, {"already open"});
  }  // no Commit: a failure on the way
  EXPECT_TRUE(db_->TableExists("D_5DAT"));
  EXPECT_FALSE(db_->TableExists("D_30DAT"));
  EXPECT_EQ(Count(*db_, "D_DDAT"), 1);

  {
    Transaction t(*db_);
    db_->DeleteTable("D_5DAT");
    db_->CreateTable("D_30DAT", IntervalFields());
    Store(*db_->OpenRecordset("D_DDAT"), 2, "2024/1/5", "DATA_1", "2");
    t.Commit();
    ExpectFailure(err::kDbGeneric, [&] { t.Commit(); }, {"already ended"});
  }
  auto other = OpenAgain();  // as another program sees it
  EXPECT_FALSE(other->TableExists("D_5DAT"));
  EXPECT_TRUE(other->TableExists("D_30DAT"));
  EXPECT_EQ(Count(*other, "D_DDAT"), 2);
}

// Reads in a snapshot see the database as its first read found it while
// another program commits; on a server, its other schemas alike.
TEST_P(DbEngineTest, AReadSnapshotSeesOneMoment) {
  Store(*db_->OpenRecordset("D_DDAT"), 1, "2024/1/5", "DATA_1", "1");
  auto writer = OpenAgain();
  if (OnServer()) {
    writer->CreateServerSchema("other");
    writer->CreateTable("D_DDAT", DailyFields());
  }
  {
    ReadSnapshot moment(*db_);
    EXPECT_EQ(Count(*db_, "D_DDAT"), 1);
    if (OnServer()) {
      Store(*writer->OpenRecordset("D_DDAT"), 1, "2024/1/5", "DATA_1", "1");
      writer->UseSchema("public");
    }
    Store(*writer->OpenRecordset("D_DDAT"), 2, "2024/1/5", "DATA_1", "2");
    EXPECT_EQ(Count(*db_, "D_DDAT"), 1);
    if (OnServer()) {
      db_->UseSchema("other");
      EXPECT_EQ(Count(*db_, "D_DDAT"), 0);
      db_->UseSchema("public");
    }
    ExpectFailure(err::kDbGeneric, [&] { Transaction t(*db_); }, {"already open"});
  }
  EXPECT_EQ(Count(*db_, "D_DDAT"), 2);
}

TEST_P(DbEngineTest, ClosedDatabaseRefusesWrites) {
  auto rs = db_->OpenRecordset("D_DDAT");
  Store(*rs, 1, "2024/1/5", "DATA_1", "1");
  db_->Close();
  EXPECT_EQ(rs->Field("TAG_ID"), Value(1));  // the rows read stay readable
  ExpectFailure(err::kDbGeneric, [&] { rs->Edit(); }, {"closed"});
  ExpectFailure(err::kDbGeneric, [&] { db_->OpenRecordset("D_DDAT"); }, {"closed"});
  rs->Close();
  ExpectFailure(err::kDbGeneric, [&] { rs->MoveFirst(); }, {"closed"});
}

// A reader that may not write the database's folder: the side files of
// the write-ahead log cannot be made there, and the superuser could make
// them anyway, so the layer's look at the folder is answered here.
class ReadOnlyFolderTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (1, '2024/1/5', '7')");
    SetFolderWritableProbeForTest([this](const std::string& folder) {
      asked_ = folder;
      return writable_;
    });
  }
  void TearDown() override {
    SetFolderWritableProbeForTest(nullptr);
    DbTest::TearDown();
  }
  // Names in the database's folder besides the file itself.
  std::vector<std::string> SideFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != "LXData.mdb") names.push_back(entry.path().filename());
    }
    return names;
  }

  bool writable_ = false;
  std::string asked_;
};

TEST_F(ReadOnlyFolderTest, TheFileIsReadAsItStandsWithoutSideFiles) {
  db_.reset();  // the last writer gone: the file holds every row
  ASSERT_EQ(SideFiles(), std::vector<std::string>{});
  auto db = Database::OpenReadOnly(path_);
  EXPECT_EQ(asked_, dir_.string());
  EXPECT_EQ(Count(*db, "SELECT * FROM D_DDAT WHERE DATA_1 = '7'"), 1);
  EXPECT_EQ(SideFiles(), std::vector<std::string>{});
  EXPECT_THROW(db->Execute("DELETE FROM D_DDAT"), Failure);
  db->Close();
  EXPECT_EQ(SideFiles(), std::vector<std::string>{});
}

TEST_F(ReadOnlyFolderTest, ALogBesideTheFileIsReadWithIt) {
  // The writer still holds the database: its rows are in the log only.
  db_->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (2, '2024/1/5', '8')");
  ASSERT_GT(fs::file_size(path_ + "-wal"), 0u);
  auto db = Database::OpenReadOnly(path_);
  EXPECT_EQ(Count(*db, "SELECT * FROM D_DDAT"), 2);
}

TEST_F(ReadOnlyFolderTest, AWritableFolderIsSharedAsEver) {
  writable_ = true;
  auto db = Database::OpenReadOnly(path_);
  db_->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (2, '2024/1/5', '8')");
  EXPECT_EQ(Count(*db, "SELECT * FROM D_DDAT"), 2);  // another program's row, seen at once
  EXPECT_THROW(db->Execute("DELETE FROM D_DDAT"), Failure);
  ExpectFailure(err::kDbCannotOpen, [&] { Database::OpenReadOnly(path_ + "x"); });
  // The reader, last to close the file, takes the side files away.
  db_.reset();
  db->Close();
  EXPECT_EQ(SideFiles(), std::vector<std::string>{});
  EXPECT_EQ(Count(*Database::Open(path_), "SELECT * FROM D_DDAT"), 2);
}

// The same without the answer from the test: an account that may not write
// the folder (for the superuser, a child that gives up its rights first).
TEST_F(ReadOnlyFolderTest, AnAccountThatMayNotWriteTheFolderReadsIt) {
  SetFolderWritableProbeForTest(nullptr);
  db_.reset();  // no engine handle may cross a fork
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  const bool root = geteuid() == 0;
  if (!root) fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(2);
    }
    if (access(path_.c_str(), R_OK) != 0) _exit(77);  // a folder on the way is closed to us
    if (access(dir_.c_str(), W_OK) == 0) _exit(3);
    try {
      auto db = Database::OpenReadOnly(path_);
      _exit(Count(*db, "SELECT * FROM D_DDAT") == 1 && SideFiles().empty() ? 0 : 4);
    } catch (const std::exception& e) {
      fprintf(stderr, "%s\n", e.what());
      _exit(1);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the temporary folder is closed to others";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Two programs writing the same file at the same time both succeed: the
// later write waits for the earlier one.
TEST_P(DbEngineTest, ConcurrentProgramsBothSucceed) {
  db_.reset();  // no engine handle may cross a fork
  constexpr int kTags = 150;
  auto writer = [&](int first_tag) {
    try {
      auto db = OpenAgain();
      auto rs = db->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
      for (int tag = first_tag; tag < first_tag + kTags; ++tag) {
        Store(*rs, tag, "2024/1/5", "DATA_1", "1");
        Store(*rs, tag, "2024/1/5", "DATA_2", "2");
        db->Execute("DELETE FROM D_DDAT WHERE DATE = '2023/1/5'");
      }
      return 0;
    } catch (const std::exception& e) {
      fprintf(stderr, "writer %d: %s\n", first_tag, e.what());
      return 1;
    }
  };
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) _exit(writer(1 + k * kTags));
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto db = OpenAgain();
  EXPECT_EQ(Count(*db, "SELECT * FROM D_DDAT WHERE DATA_2 = '2'"), 2 * kTags);
}

// A group of a pass: its rows read again in one go show what another
// program stored since the set was read, and its writes are seen by no
// other program before the commit, nor at all when it is undone.
TEST_P(DbEngineTest, RowsReadAgainAreWrittenTogetherOrNotAtAll) {
  constexpr int kTags = 60;
  {
    auto rs = db_->OpenRecordset("D_DDAT");
    for (int tag = 1; tag <= kTags; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "0");
  }
  auto rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  auto other = OpenAgain();
  other->Execute("UPDATE D_DDAT SET DATA_2 = '7' WHERE TAG_ID <= 40");
  std::vector<Value> tags;
  for (int tag = 1; tag <= kTags; ++tag) tags.emplace_back(tag);
  const int tag_id = rs->FieldIndex("TAG_ID");
  const auto write_group = [&](const std::string& value) {
    rs->ReadAgain(tag_id, tags);
    for (int tag = 1; tag <= kTags; ++tag) {
      rs->FindFirst(tag_id, Value(tag));
      rs->Edit();
      rs->SetField("DATA_1", value);
      rs->Update([](Recordset& row) {
        row.SetField("TOTAL", row.Field("DATA_1").AsText() + "+" + row.Field("DATA_2").AsText());
      });
    }
  };
  {
    Transaction undone(*db_, WriteLock::kRows);
    write_group("9");
  }
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE DATA_1 = '9'"), 0);
  Transaction t(*db_, WriteLock::kRows);
  write_group("1");
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE DATA_1 = '1'"), 0);
  t.Commit();
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE TOTAL = '1+7'"), 40);
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE TOTAL = '1+'"), kTags - 40);
}

// Rows a group adds in a transaction that locks rows: on a server their
// inserts go with the commit, yet the set and the tables come out as when
// each is written at once. A row just added is edited and deleted by its
// own rowid; a row another program added meanwhile is edited; a row the
// set holds already is a duplicate that fails at its Update; an undone
// group leaves none of them.
TEST_P(DbEngineTest, RowsAddedInAGroupAreKeptTogetherOrNotAtAll) {
  const DateTime slot = MakeDateTime(2024, 1, 5, 7, 5);
  const auto add = [&](Recordset& rs, int tag, double data) {
    rs.AddNew();
    rs.SetField("TAG_ID", tag);
    rs.SetField("DATE", slot);
    rs.SetField("DATA", data);
    rs.Update();
  };
  auto other = OpenAgain();
  const std::string slot_rows = "SELECT * FROM D_5DAT WHERE DATE = #2024/1/5 7:05:00#";
  {
    auto rs = db_->OpenRecordset(slot_rows);
    Transaction undone(*db_, WriteLock::kRows);
    for (int tag = 1; tag <= 3; ++tag) add(*rs, tag, tag);
  }
  EXPECT_EQ(Count(*other, "D_5DAT"), 0);

  auto rs = db_->OpenRecordset(slot_rows);
  other->Execute("INSERT INTO D_5DAT (TAG_ID, [DATE], DATA) VALUES (2, ?, 0)", {slot});
  Transaction t(*db_, WriteLock::kRows);
  for (int tag = 1; tag <= 4; ++tag) add(*rs, tag, tag);
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(rs->Field("DATA"), Value(4.0));
  ExpectFailure(err::kDbGeneric, [&] { add(*rs, 3, 9); }, {UniqueText()});
  rs->FindFirst("TAG_ID = 1");
  rs->Edit();
  rs->SetField("DATA", 1.5);
  rs->Update();
  rs->FindFirst("TAG_ID = 4");
  rs->Delete();
  t.Commit();

  auto stored =
      other->OpenRecordset("SELECT * FROM D_5DAT ORDER BY TAG_ID", RecordsetType::kSnapshot);
  std::vector<std::pair<int64_t, double>> rows;
  for (; !stored->Eof(); stored->MoveNext())
    rows.emplace_back(stored->Field("TAG_ID").AsInteger(), stored->Field("DATA").AsDouble());
  EXPECT_EQ(rows, (std::vector<std::pair<int64_t, double>>{{1, 1.5}, {2, 2}, {3, 3}}));
}

// A group's writes of rows it read with their locks: on a server those of
// one shape of columns go as one statement, yet every value comes out as
// written one by one (texts with what an array's literal escapes, Nulls,
// numbers at their limits, date-times), and a row written again after
// another write of it keeps the last values.
TEST_P(DbEngineTest, AGroupsRowWritesKeepEveryValueAndTheirOrder) {
  db_->CreateTable(
      "T",
      {{"ID", "INTEGER", true}, {"N", "INTEGER"}, {"R", "REAL"}, {"D", "DATETIME"}, {"S", "TEXT"}});
  struct Cells {
    Value n, r, d, s;
  };
  const std::vector<Cells> cells = {
      {int64_t{-9007199254740993}, 0.1, MakeDateTime(2024, 1, 5, 7, 5), ""},
      {Value(), -2.5e-7, Value(), "a,b {c} \"q\" back\\slash"},
      {int64_t{0}, 1e300, MakeDateTime(1999, 12, 31, 23, 59, 59), "NULL"},
      {int64_t{7}, Value(), MakeDateTime(2024, 2, 29), " lead and trail "},
      {int64_t{9223372036854775807}, -1.0, MakeDateTime(2024, 1, 5), "日本語\t'"},
      {int64_t{-1}, 2.5, MakeDateTime(2024, 1, 5), Value()},
  };
  const int rows = static_cast<int>(cells.size());
  std::vector<Value> ids;
  for (int id = 1; id <= rows; ++id) {
    db_->Execute("INSERT INTO T (ID, S) VALUES (?, 'old')", {id});
    ids.emplace_back(id);
  }
  auto rs = db_->OpenRecordset("SELECT * FROM T");
  const int id_field = rs->FieldIndex("ID");
  const auto write = [&](int id, const std::vector<std::pair<const char*, Value>>& fields) {
    rs->FindFirst(id_field, Value(id));
    rs->Edit();
    for (const auto& [name, v] : fields) rs->SetField(name, v);
    rs->Update();
  };
  // Both shapes' statements made before the group, which then sends
  // nothing before its commit.
  write(1, {{"S", "x"}});
  write(1, {{"N", 0}, {"R", 0.0}, {"D", MakeDateTime(2024, 1, 1)}, {"S", "x"}});
  Transaction t(*db_, WriteLock::kRows);
  rs->ReadAgain(id_field, ids);
  const int64_t before = ServerStatements();
  for (int id = 1; id <= rows; ++id) {
    const Cells& c = cells[id - 1];
    write(id, {{"N", c.n}, {"R", c.r}, {"D", c.d}, {"S", c.s}});
  }
  // Row 1 written again with another shape, then with the first, between
  // writes of other rows.
  write(1, {{"S", "again"}});
  write(1, {{"N", 1}, {"R", 1.5}, {"D", MakeDateTime(2024, 3, 1)}, {"S", "last"}});
  write(2, {{"S", "two"}});
  write(3, {{"S", "three"}});
  t.Commit();
  // The writes of each shape until a row comes again, and the commit.
  if (OnServer()) {
    EXPECT_EQ(ServerStatements() - before, 5);
  }

  std::vector<Cells> expected = cells;
  expected[0] = {int64_t{1}, 1.5, MakeDateTime(2024, 3, 1), "last"};
  expected[1].s = "two";
  expected[2].s = "three";
  auto stored = OpenAgain()->OpenRecordset("SELECT * FROM T ORDER BY ID", RecordsetType::kSnapshot);
  for (int id = 1; id <= rows; ++id, stored->MoveNext()) {
    SCOPED_TRACE(id);
    ASSERT_FALSE(stored->Eof());
    const Cells& c = expected[id - 1];
    EXPECT_EQ(stored->Field("N"), c.n);
    EXPECT_EQ(stored->Field("R"), c.r);
    EXPECT_EQ(stored->Field("D"), c.d);
    EXPECT_EQ(stored->Field("S"), c.s);
  }
}

VELMORI_TEST_NEEDS(ServerTest, kServer);
// What only a server's database meets: a server that is not there, a lock
// another session keeps, a connection that goes away.
class ServerTest : public DbTest {
 protected:
  EngineKind kind() const override { return EngineKind::kPostgres; }
  void TearDown() override {
    SetLockWaitForTest(std::chrono::milliseconds::zero());
    DbTest::TearDown();
  }
};

// A server that cannot be reached, or a URI libpq cannot read (it quotes
// it back): the failure names the place, on one line (libpq's text spans
// lines, "Is the server running…"; the log takes one); a URI that holds a
// password, or that libpq cannot read, is shown in no part.
TEST(ServerConnectTest, AFailureToConnectShowsThePlaceWithoutThePassword) {
  const struct {
    const char* uri;
    const char* place;
  } kCases[] = {
      // Port 1 of this host: nothing listens there, so the connection is refused.
      {"postgresql://velmori@127.0.0.1:1/velmori?sslmode=disable",
       "postgresql://velmori@127.0.0.1:1/velmori?sslmode=disable"},
      {"postgresql://velmori:Secret1@127.0.0.1:1/velmori", kUriNotShown},
      {"postgresql://velmori@127.0.0.1:1/velmori?password=Secret1&sslmode=disable", kUriNotShown},
      {"postgresql://velmori:Secret1@[::1/velmori", kUriNotShown},
      {"postgresql://velmori@[::1/velmori?password=Secret1", kUriNotShown},
      {"postgresql://velmori@127.0.0.1:1/velmori?sslmode=%zzSecret1", kUriNotShown},
  };
  for (const auto& [uri, place] : kCases) {
    SCOPED_TRACE(uri);
    try {
      Database::OpenServer(uri, "master");
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kDbCannotOpen);
      EXPECT_NE(f.description().find(place), std::string::npos) << f.description();
      EXPECT_EQ(f.description().find("Secret1"), std::string::npos) << f.description();
      EXPECT_EQ(f.description().find_first_of("\r\n"), std::string::npos) << f.description();
    }
  }
}

// The program's name goes to the server with each connection, unless the
// URI names one of its own.
TEST_F(ServerTest, AConnectionCarriesTheProgramsNameUnlessTheUriGivesOne) {
  const auto name_seen = [](const std::string& uri) {
    auto db = Database::OpenServer(uri, "public");
    return db->OpenRecordset("SELECT current_setting('application_name') AS n")
        ->Field("n")
        .AsText();
  };
  const std::string uri = server_->uri();
  const std::string own =
      uri + (uri.find('?') == std::string::npos ? "?" : "&") + "application_name=plant-report-7";
  EXPECT_EQ(name_seen(uri), "velmori");
  SetServerApplicationName("velmori-hourly");
  EXPECT_EQ(name_seen(uri), "velmori-hourly");
  EXPECT_EQ(name_seen(own), "plant-report-7");
  SetServerApplicationName("velmori");
}

TEST_F(ServerTest, ALockHeldPastTheWaitFailsNamingTheTable) {
  SetLockWaitForTest(std::chrono::milliseconds(300));
  auto db = OpenAgain();  // opened with the short wait
  Session other(server_->uri());
  other.Run("BEGIN");
  other.Run("LOCK TABLE d_ddat IN ACCESS EXCLUSIVE MODE");
  ExpectFailure(err::kDbLocked, [&] { db->Execute("UPDATE D_DDAT SET TOTAL = '1'"); },
                {"D_DDAT", "locked"});
  ExpectFailure(err::kDbLocked, [&] {
    Transaction t(*db);
    db->OpenRecordset("D_DDAT");
  });
  other.Run("ROLLBACK");
  // Once the lock is let go, the same connection works on.
  db->Execute("UPDATE D_DDAT SET TOTAL = '1'");
  Transaction t(*db);
  auto rs = db->OpenRecordset("D_DDAT");
  Store(*rs, 1, "2024/1/5", "DATA_1", "1");
  t.Commit();
  EXPECT_EQ(Count(*db, "D_DDAT"), 1);
}

// The counter the benchmarks weigh the layer by: a statement prepared once
// (one exchange) and run again is one exchange, in a transaction too, where its savepoint
// goes along with it.
TEST_F(ServerTest, AStatementRunAgainIsOneExchangeWithTheServer) {
  const std::string update = "UPDATE D_DDAT SET TOTAL = ? WHERE TAG_ID = ?";
  // The first run prepares it, with its description, in one exchange.
  int64_t before = ServerRoundTrips();
  db_->Execute(update, {"1", int64_t{1}});
  EXPECT_EQ(ServerRoundTrips() - before, 2);
  before = ServerRoundTrips();
  db_->Execute(update, {"2", int64_t{1}});
  EXPECT_EQ(ServerRoundTrips() - before, 1);

  Transaction t(*db_);
  before = ServerRoundTrips();
  db_->Execute(update, {"3", int64_t{1}});
  db_->Execute(update, {"4", int64_t{2}});
  EXPECT_EQ(ServerRoundTrips() - before, 2);
  before = ServerRoundTrips();
  t.Commit();
  EXPECT_EQ(ServerRoundTrips() - before, 1);
}

// A row Edit read with its lock in the transaction cannot change under it:
// the write that follows sends no second read, and still sees a change the
// connection made meanwhile.
TEST_F(ServerTest, ARowEditReadWithItsLockIsNotReadAgainForItsWrite) {
  auto rs = db_->OpenRecordset("D_DDAT");
  Store(*rs, 1, "2024/1/5", "DATA_1", "1");
  rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  Transaction t(*db_);
  const auto edit = [&](const char* value) {
    rs->Edit();
    rs->SetField("DATA_1", value);
    rs->Update([](Recordset&) {});
  };
  edit("2");  // prepares the statements
  const int64_t before = ServerRoundTrips();
  edit("3");
  EXPECT_EQ(ServerRoundTrips() - before, 2);  // the locked read and the write

  rs->Edit();
  db_->Execute("UPDATE D_DDAT SET TOTAL = '9'");
  rs->SetField("DATA_1", "4");
  rs->Update([](Recordset& r) { EXPECT_EQ(r.Field("TOTAL").AsText(), "9"); });
  t.Commit();
  auto stored = OpenAgain()->OpenRecordset("D_DDAT", RecordsetType::kSnapshot);
  EXPECT_EQ(stored->Field("DATA_1").AsText(), "4");
  EXPECT_EQ(stored->Field("TOTAL").AsText(), "9");
}

TEST_F(ServerTest, AConnectionTheServerEndsFailsTheNextStatement) {
  auto rs = db_->OpenRecordset("D_DDAT");
  Store(*rs, 1, "2024/1/5", "DATA_1", "1");
  const Value pid = db_->OpenRecordset("SELECT pg_backend_pid() AS pid")->Field("pid");
  Session(server_->uri()).Run("SELECT pg_terminate_backend(" + pid.AsText() + ")");
  ExpectFailure(err::kDbGeneric, [&] { db_->Execute("DELETE FROM D_DDAT"); }, {"lost", path_});
  ExpectFailure(err::kDbGeneric, [&] { Store(*rs, 2, "2024/1/5", "DATA_1", "2"); });
  EXPECT_EQ(Count(*OpenAgain(), "D_DDAT"), 1);
  // So does one ended in the middle of a transaction, which is then gone.
  auto other = OpenAgain();
  {
    Transaction t(*other);
    const Value other_pid = other->OpenRecordset("SELECT pg_backend_pid() AS pid")->Field("pid");
    Session(server_->uri()).Run("SELECT pg_terminate_backend(" + other_pid.AsText() + ")");
    ExpectFailure(err::kDbGeneric, [&] { other->Execute("DELETE FROM D_DDAT"); }, {"lost"});
    ExpectFailure(err::kDbGeneric, [&] { t.Commit(); });
  }
  EXPECT_EQ(Count(*OpenAgain(), "D_DDAT"), 1);
  // The file's integrity check has no file here, and says so.
  ExpectFailure(err::kDbGeneric, [&] { CheckIntegrity(*db_); }, {"file"});
}

// A group's rows are read with one statement and written with its commit,
// however many; their locks hold up no other program's rows, and no lock
// of the whole schema is taken.
TEST_F(ServerTest, AGroupOfRowsIsOneReadAndOneWriteAndLocksOnlyItsRows) {
  constexpr int kTags = 50;
  {
    auto rs = db_->OpenRecordset("D_DDAT");
    for (int tag = 1; tag <= kTags + 1; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "0");
  }
  SetLockWaitForTest(std::chrono::milliseconds(300));
  auto other = OpenAgain();  // opened with the short wait
  auto rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  std::vector<Value> tags;
  for (int tag = 1; tag <= kTags; ++tag) tags.emplace_back(tag);
  const int tag_id = rs->FieldIndex("TAG_ID");
  const auto write_group = [&](const std::string& value) {
    Transaction t(*db_, WriteLock::kRows);
    rs->ReadAgain(tag_id, tags);
    for (int tag = 1; tag <= kTags; ++tag) {
      rs->FindFirst(tag_id, Value(tag));
      rs->Edit();
      rs->SetField("DATA_1", value);
      rs->Update([](Recordset& row) { row.SetField("TOTAL", row.Field("DATA_1")); });
    }
    // Another program writes the rows the group does not hold, and takes
    // the schema's lock; the group's own rows wait.
    other->Execute("UPDATE D_DDAT SET DATA_2 = ? WHERE TAG_ID = ?", {value, int64_t{kTags + 1}});
    { Transaction whole(*other); }
    ExpectFailure(err::kDbLocked, [&] { other->Execute("UPDATE D_DDAT SET DATA_2 = 'x'"); },
                  {"locked"});
    t.Commit();
  };
  write_group("1");  // prepares the statements
  const int64_t before = ServerRoundTrips();
  write_group("2");
  // BEGIN, the read, the commit with the writes; and the other program's
  // three statements, its failed one undone.
  EXPECT_EQ(ServerRoundTrips() - before, 3 + 5);
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE DATA_1 = '2' AND TOTAL = '2'"), kTags);
  EXPECT_EQ(Count(*other, "SELECT * FROM D_DDAT WHERE DATA_2 = '2'"), 1);
}

// The rows a group adds go to the server with its commit, however many:
// BEGIN, then one exchange; one that fails there undoes the group whole.
TEST_F(ServerTest, AGroupsAddedRowsGoWithItsCommit) {
  constexpr int kTags = 50;
  const DateTime slot = MakeDateTime(2024, 1, 5, 7, 5);
  auto rs = db_->OpenRecordset("SELECT * FROM D_5DAT WHERE DATE = #2024/1/5 7:05:00#");
  const auto write_group = [&](int first_tag, double data) {
    Transaction t(*db_, WriteLock::kRows);
    for (int tag = first_tag; tag < first_tag + kTags; ++tag) {
      rs->AddNew();
      rs->SetField("TAG_ID", tag);
      rs->SetField("DATE", slot);
      rs->SetField("DATA", data);
      rs->Update();
    }
    t.Commit();
  };
  write_group(1, 1);  // prepares the statement
  const int64_t before = ServerRoundTrips();
  write_group(1 + kTags, 1);
  EXPECT_EQ(ServerRoundTrips() - before, 2);
  EXPECT_EQ(Count(*OpenAgain(), "D_5DAT"), 2 * kTags);

  Session(server_->uri()).Run("ALTER TABLE d_5dat ADD CONSTRAINT small CHECK (data < 5)");
  ExpectFailure(err::kDbGeneric, [&] { write_group(1 + 2 * kTags, 7); },
                {"INSERT", "small", path_});
  EXPECT_EQ(Count(*OpenAgain(), "D_5DAT"), 2 * kTags);
}

// A write sent with the commit that fails there: the commit fails naming
// it, none of the group is kept, and the connection goes on.
TEST_F(ServerTest, AWriteThatFailsAtTheCommitUndoesTheGroupAndIsNamed) {
  {
    auto rs = db_->OpenRecordset("D_DDAT");
    for (int tag = 1; tag <= 3; ++tag) Store(*rs, tag, "2024/1/5", "DATA_1", "0");
  }
  Session(server_->uri()).Run("ALTER TABLE d_ddat ADD CONSTRAINT short CHECK (length(data_1) < 5)");
  auto rs = db_->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  const int tag_id = rs->FieldIndex("TAG_ID");
  const auto write_group = [&](const std::vector<std::string>& values) {
    Transaction t(*db_, WriteLock::kRows);
    rs->ReadAgain(tag_id, {Value(1), Value(2), Value(3)});
    for (int tag = 1; tag <= 3; ++tag) {
      rs->FindFirst(tag_id, Value(tag));
      rs->Edit();
      rs->SetField("DATA_1", values[tag - 1]);
      rs->Update();
    }
    t.Commit();
  };
  ExpectFailure(err::kDbGeneric,
                [&] {
                  write_group({"1", "too long", "3"});
                },
                {"UPDATE", "short", path_});
  EXPECT_EQ(Count(*OpenAgain(), "SELECT * FROM D_DDAT WHERE DATA_1 = '0'"), 3);
  write_group({"1", "2", "3"});
  EXPECT_EQ(Count(*OpenAgain(), "SELECT * FROM D_DDAT WHERE DATA_1 = '0'"), 0);

  // Nor does a value the server could not take pass for a failure of the
  // statement in hand, which a pass would put down to one tag's data.
  Session(server_->uri())
      .Run("ALTER TABLE d_ddat DROP CONSTRAINT short, ALTER COLUMN total TYPE smallint USING 0");
  auto db = OpenAgain();
  auto small = db->OpenRecordset("SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'");
  Transaction t(*db, WriteLock::kRows);
  small->ReadAgain(tag_id, {Value(1)});
  small->FindFirst(tag_id, Value(1));
  small->Edit();
  small->SetField("TOTAL", 99999);
  small->Update();
  ExpectFailure(err::kDbGeneric, [&] { t.Commit(); }, {"UPDATE", "22003"});
}

}  // namespace
}  // namespace velmori::db
