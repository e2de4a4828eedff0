// Waits on a database server that does not answer: a server process
// stopped (SIGSTOP, as a dead disk or a swapped-out process leaves it,
// with the connection still up and the server's own time-outs kept by the
// process that stopped), and a listener that never answers a connection.
// The program's own limit ends every wait, and so does a stop asked
// meanwhile (SIGTERM); the connection is given up and says why.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_pg.h"
#include "platform/db/db_pg_wait.h"
#include "platform/process/stop_signal.h"
#include "testsupport/expect_failure.h"
#include "testsupport/pg_database.h"
#include "testsupport/test_needs.h"
#include "testsupport/unanswering_server.h"
#include "testsupport/wait.h"

namespace velmori::db {
namespace {

using test::ExpectFailure;

// The server's statement limit the tests give their connections, and the
// wait that makes with the layer's margin.
constexpr std::chrono::seconds kStatementLimit{1};
const std::string kWaitText = std::to_string((kStatementLimit + kAnswerMargin).count()) + " s";

// The server process that serves `db`.
pid_t ServerProcessOf(Database& db) {
  return static_cast<pid_t>(
      db.OpenRecordset("SELECT pg_backend_pid() AS pid")->Field("pid").AsInteger());
}

VELMORI_TEST_NEEDS(ServerWaitTest, kServer);
class ServerWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    server_ = std::make_unique<test::PgDatabase>();
    server_->Psql("CREATE TABLE d (tag integer PRIMARY KEY, v text)");
  }

  // The database, with the server's own limit on a statement set in its
  // URI as an installation would set it.
  std::unique_ptr<Database> Open() const {
    return Database::OpenServer(
        server_->uri() + "?options=-c%20statement_timeout%3D" +
            std::to_string(std::chrono::milliseconds(kStatementLimit).count()),
        "public");
  }
  std::string Rows() const { return server_->Psql("SELECT count(*) FROM d"); }

  std::unique_ptr<test::PgDatabase> server_;
};

TEST_F(ServerWaitTest, AServerProcessThatStopsAnsweringIsGivenUpAtTheLimit) {
  struct Case {
    const char* name;
    const char* statement;  // what the failure names
    bool undone;            // the server undoes what was sent once it runs again
  };
  const Case cases[] = {
      {"statement", "UPDATE d SET v = 'b'", false},
      {"write_in_a_transaction", "INSERT INTO d (tag, v) VALUES (2, 'a')", true},
      {"commit", "COMMIT", false},
  };
  server_->Psql("INSERT INTO d VALUES (1, 'a')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Open();
    const std::string path = db->path();
    db->Execute("UPDATE d SET v = 'a'");  // prepared and answered
    {
      std::optional<Transaction> transaction;
      if (std::string(c.name) != "statement") transaction.emplace(*db);
      if (std::string(c.name) == "commit") db->Execute("INSERT INTO d (tag, v) VALUES (3, 'a')");
      test::StoppedProcess stopped(ServerProcessOf(*db));
      ExpectFailure(err::kDbGeneric,
                    [&] {
                      if (std::string(c.name) == "commit") {
                        transaction->Commit();
                      } else {
                        db->Execute(c.statement);
                      }
                    },
                    {"did not answer within " + kWaitText, c.statement, path});
      // The connection is gone, and every later use says why.
      ExpectFailure(err::kDbGeneric, [&] { db->Execute("DELETE FROM d"); },
                    {"lost", "did not answer within " + kWaitText, "DELETE FROM d", path});
    }
    if (c.undone) {
      EXPECT_TRUE(test::WaitUntil([&] {
        return server_->Psql(
                   "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                   "current_database() AND pid <> pg_backend_pid()") == "0\n";
      }));
      EXPECT_EQ(Rows(), "1\n");
    }
  }
}

// Each in a process of its own: a stop lasts for the life of the process.
TEST_F(ServerWaitTest, AStopEndsAWaitOnAServerThatDoesNotAnswer) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        auto db = Open();
        raise(SIGTERM);
        // A server that answers still finishes what it was sent after the
        // stop: no commit is left in doubt for nothing.
        db->Execute("INSERT INTO d VALUES (1, 'a')");
        std::optional<Failure> failure;
        {
          test::StoppedProcess stopped(ServerProcessOf(*db));
          failure = ExpectFailure(err::kUserInterrupt, [&] { db->Execute("UPDATE d SET v = 'b'"); },
                                  {"SIGTERM", "UPDATE d SET v = 'b'", db->path()});
        }
        _exit(failure && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Rows(), "1\n");
}

// A listener that takes connections and never says a word, as a server.
std::string SilentServerUri(const test::UnansweringListener& listener,
                            const std::string& parameters) {
  return "postgresql://velmori@" + listener.HostPort() + "/velmori?" + parameters;
}

TEST(ServerConnectWaitTest, AServerThatNeverAnswersIsGivenUpAtTheLimitOrAStop) {
  test::UnansweringListener listener(test::UnansweringListener::kRoom);
  ExpectFailure(
      err::kDbCannotOpen,
      [&] { Database::OpenServer(SilentServerUri(listener, "connect_timeout=2"), "master"); },
      {"did not answer within 2 s", "connect_timeout=2"});
  EXPECT_EXIT(
      {
        CatchStopSignals();
        std::optional<Failure> failure;
        {
          test::StopSoon stop;
          // A limit far beyond the test's: only the stop ends the wait.
          failure = ExpectFailure(
              err::kUserInterrupt,
              [&] {
                Database::OpenServer(SilentServerUri(listener, "connect_timeout=3600"), "master");
              },
              {"SIGTERM", "127.0.0.1"});
        }
        _exit(failure && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmori::db
