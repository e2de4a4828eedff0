// What a server connection asks of the server for the day its client goes
// away: the server ends a session left in a transaction, and both ends
// probe a silent link, each at the layer's bound unless the URI sets its
// own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_pg.h"
#include "testsupport/expect_failure.h"
#include "testsupport/pg_database.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori::db {
namespace {

VELMORI_TEST_NEEDS(PgSessionTest, kServer);
class PgSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    server_ = std::make_unique<test::PgDatabase>();
    server_->Psql(
        "CREATE TABLE d (tag integer PRIMARY KEY, v text); INSERT INTO d VALUES (1, 'a')");
  }
  void TearDown() override { SetIdleInTransactionForTest(std::chrono::milliseconds::zero()); }

  // The sessions on the database other than psql's own.
  std::string OtherSessions() const {
    return server_->Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid()");
  }

  std::unique_ptr<test::PgDatabase> server_;
};

TEST_F(PgSessionTest, ASessionTakesTheBoundsOfADeadClientUnlessTheUriSetsThem) {
  struct Case {
    const char* name;
    const char* uri_tail;
    // idle_in_transaction_session_timeout, statement_timeout,
    // tcp_keepalives_count, tcp_keepalives_idle, tcp_keepalives_interval,
    // tcp_user_timeout, in the server's units.
    const char* settings;
  };
  const Case cases[] = {
      {"layer's", "", "30000|280000|3|10|5|20000\n"},
      {"uri's",
       "?keepalives_idle=45&keepalives_interval=7&keepalives_count=5&tcp_user_timeout=20000&"
       "options=-c%20idle_in_transaction_session_timeout%3D20000%20-c%20statement_timeout%3D7000",
       "20000|7000|5|45|7|20000\n"},
      // A limit of 0, none, is the layer's again.
      {"none", "?options=-c%20statement_timeout%3D0%20-c%20idle_in_transaction_session_timeout%3D0",
       "0|280000|3|10|5|20000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::OpenServer(server_->uri() + c.uri_tail, "public");
    auto set = db->OpenRecordset(
        "SELECT string_agg(setting, '|' ORDER BY name) AS s FROM pg_settings WHERE name IN "
        "('statement_timeout', 'idle_in_transaction_session_timeout', 'tcp_keepalives_idle', "
        "'tcp_keepalives_interval', 'tcp_keepalives_count', 'tcp_user_timeout')",
        RecordsetType::kSnapshot);
    EXPECT_EQ(set->Field("s").AsText() + "\n", c.settings);
    set->Close();
  }
}

// A client that went silent in the middle of a transaction (its link or
// its process died) holding a row: the server ends the session at its
// bound, the row is free for the next writer, and the client, should it
// come back, is told.
TEST_F(PgSessionTest, ASessionLeftInATransactionIsEndedByTheServerWithItsLocks) {
  SetIdleInTransactionForTest(std::chrono::seconds(1));
  auto db = Database::OpenServer(server_->uri(), "public");
  const std::string path = db->path();
  {
    Transaction transaction(*db);
    db->Execute("UPDATE d SET v = 'b' WHERE tag = 1");
    EXPECT_TRUE(test::WaitUntil([&] { return OtherSessions() == "0\n"; }));
    // Another writer of the row does not wait for it.
    EXPECT_EQ(
        test::RunPsql(server_->uri(), "SET lock_timeout = 5000; UPDATE d SET v = 'c' WHERE tag = 1")
            .status,
        0);
    test::ExpectFailure(err::kDbGeneric, [&] { db->Execute("UPDATE d SET v = 'd' WHERE tag = 1"); },
                        {"idle-in-transaction timeout", path});
  }
  EXPECT_EQ(server_->Psql("SELECT v FROM d"), "c\n");
}

// A run with a transaction open on one connection while another waits for
// a row a second program holds (a group's counter memory beside its
// cells): the waiting is the run's, not a dead client's, so the server
// does not end the idle session at its limit, and both commit once the
// row is free.
TEST_F(PgSessionTest, ASessionIdleWhileAnotherOfTheRunWaitsIsNotEnded) {
  SetIdleInTransactionForTest(std::chrono::seconds(1));
  server_->Psql("CREATE TABLE m (tag integer PRIMARY KEY, v text); INSERT INTO m VALUES (1, 'a')");
  auto memory = Database::OpenServer(server_->uri(), "public");
  auto cells = Database::OpenServer(server_->uri(), "public");
  const std::string holder = "PGAPPNAME=velmori_holder psql -X -q -d '" + server_->uri() +
                             "' -c 'BEGIN; SELECT 1 FROM d FOR UPDATE; SELECT pg_sleep(4); "
                             "COMMIT' >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  ASSERT_TRUE(test::WaitUntil([&] {
    return server_->Psql(
               "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
               "'velmori_holder' AND wait_event = 'PgSleep'") == "1\n";
  }));
  Transaction memory_transaction(*memory, WriteLock::kRows);
  memory->Execute("UPDATE m SET v = 'b' WHERE tag = 1");
  Transaction cells_transaction(*cells, WriteLock::kRows);
  cells->Execute("UPDATE d SET v = 'b' WHERE tag = 1");  // waits for the holder
  memory_transaction.Commit();
  cells_transaction.Commit();
  EXPECT_EQ(server_->Psql("SELECT m.v || d.v FROM m, d"), "bb\n");
}

}  // namespace
}  // namespace velmori::db
