// A URI that names several hosts, as a primary and its standby: a host
// that does not answer (a server process stopped while its port still
// takes connections, a PC that answers no connection attempt) costs its
// own wait, then the next host is tried, as for one that refuses; a stop
// ends the wait and tries no further host. And what the connection made
// is decides whether it may serve in clear text, wherever its host came
// from: the URI, a service file, PGHOST or PGHOSTADDR.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/process/stop_signal.h"
#include "testsupport/expect_failure.h"
#include "testsupport/pg_database.h"
#include "testsupport/private_servers.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"
#include "testsupport/unanswering_server.h"

namespace velmori::db {
namespace {

using test::ExpectFailure;
using test::ScopedEnv;

std::string HostPortOf(const std::string& uri) {
  const size_t at = uri.find('@') + 1;
  return uri.substr(at, uri.find('/', at) - at);
}

// The port of the server a connection reached.
int64_t PortOf(Database& db) {
  return db.OpenRecordset("SELECT current_setting('port')::integer AS p")->Field("p").AsInteger();
}

// The variable `name` set to `value` for the life of this ("" unsets it).

VELMORI_TEST_NEEDS(ServerFailoverTest, kServer);
class ServerFailoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    standby_ = std::make_unique<test::PrivateCluster>();
    std::vector<std::filesystem::path> files = {standby_->PasswordFile()};
    if (const char* run_file = std::getenv("PGPASSFILE")) files.emplace_back(run_file);
    passwords_ = std::make_unique<test::JoinedPasswordFile>(files);
  }
  void TearDown() override {
    passwords_.reset();
    standby_.reset();
  }

  // The URI of the hosts `hosts`, then the test cluster, as its superuser.
  static std::string Uri(const std::vector<std::string>& hosts, const std::string& parameters) {
    std::string list;
    for (const std::string& h : hosts) list += h + ",";
    return "postgresql://postgres@" + list + HostPortOf(test::PgBaseUri()) + "/postgres?" +
           parameters;
  }
  static int64_t ServerPort() {
    const std::string host = HostPortOf(test::PgBaseUri());
    return std::stoll(host.substr(host.find(':') + 1));
  }

  std::unique_ptr<test::PrivateCluster> standby_;
  std::unique_ptr<test::JoinedPasswordFile> passwords_;
};

TEST_F(ServerFailoverTest, AHostThatDoesNotAnswerCostsItsWaitThenTheNextIsReached) {
  test::UnansweringListener off(test::UnansweringListener::kFull);
  // The wait is each host's, the answering one's too: a busy machine's
  // server may take seconds to fork and authenticate.
  const std::string wait = "connect_timeout=10";
  // A server that serves reads only is passed over for one that writes,
  // after the program gave up the host before it.
  ASSERT_EQ(test::RunPsql(standby_->uri(),
                          "ALTER DATABASE postgres SET default_transaction_read_only = on")
                .status,
            0);
  const struct {
    const char* name;
    std::vector<std::string> first;
  } cases[] = {
      {"off", {off.HostPort()}},
      {"off_then_read_only", {off.HostPort(), standby_->HostPort()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::OpenServerDatabase(Uri(c.first, wait + "&target_session_attrs=read-write"));
    EXPECT_EQ(PortOf(*db), ServerPort());
  }
  // The hosts of a service file, as the URI's.
  test::TempFolder folder("velmori-failover");
  folder.Write("pg_service.conf",
               "[plant]\nhost=127.0.0.1,127.0.0.1\nport=" + off.HostPort().substr(10) + "," +
                   std::to_string(ServerPort()) + "\n");
  {
    const ScopedEnv services("PGSERVICEFILE", folder.Path("pg_service.conf").string());
    auto db = Database::OpenServerDatabase("postgresql://postgres@/postgres?service=plant&" + wait);
    EXPECT_EQ(PortOf(*db), ServerPort());
  }
  test::StoppedProcess hung(standby_->Postmaster());
  auto db = Database::OpenServerDatabase(Uri({standby_->HostPort()}, wait));
  EXPECT_EQ(PortOf(*db), ServerPort());
  // None answers: each is named with its wait.
  ExpectFailure(err::kDbCannotOpen,
                [&] {
                  Database::OpenServerDatabase("postgresql://postgres@" + off.HostPort() + "," +
                                               standby_->HostPort() +
                                               "/postgres?connect_timeout=2");
                },
                {"the server at " + off.HostPort() + " did not answer within 2 s; the server at " +
                 standby_->HostPort() + " did not answer within 2 s"});
}

// In a process of its own: a stop lasts for the life of the process.
TEST_F(ServerFailoverTest, AStopEndsTheWaitAndTriesNoFurtherHost) {
  test::StoppedProcess hung(standby_->Postmaster());
  const std::string uri = Uri({standby_->HostPort()}, "connect_timeout=3600");
  EXPECT_EXIT(
      {
        CatchStopSignals();
        std::optional<Failure> failure;
        {
          test::StopSoon stop;
          failure = ExpectFailure(err::kUserInterrupt, [&] { Database::OpenServerDatabase(uri); },
                                  {"SIGTERM"});
        }
        _exit(failure && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A server on a computer of the test's own that offers no TLS: libpq's
// default sslmode falls back to clear text with it.
VELMORI_TEST_NEEDS(ClearTextConnectionTest, kServer);
class ClearTextConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    if (const std::string why = test::TestHost::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    host_ = std::make_unique<test::TestHost>();
    server_ = std::make_unique<test::PrivateCluster>("--netns " + host_->netns() + " " +
                                                     host_->address());
    passwords_ = std::make_unique<test::JoinedPasswordFile>(
        std::vector<std::filesystem::path>{server_->PasswordFile()});
  }
  void TearDown() override {
    passwords_.reset();
    server_.reset();
    host_.reset();
  }

  std::string Port() const {
    const std::string h = server_->HostPort();
    return h.substr(h.find(':') + 1);
  }

  test::TempFolder folder_{"velmori-cleartext"};
  std::unique_ptr<test::TestHost> host_;
  std::unique_ptr<test::PrivateCluster> server_;
  std::unique_ptr<test::JoinedPasswordFile> passwords_;
};

TEST_F(ClearTextConnectionTest, AnotherComputerInClearTextIsRefusedWhereverItsHostIsNamed) {
  const std::string address = host_->address();
  folder_.Write("pg_service.conf", "[remote]\nhost=" + address + "\nport=" + Port() +
                                       "\n[remote_knowingly]\nhost=" + address +
                                       "\nport=" + Port() + "\nsslmode=disable\n");
  const ScopedEnv services("PGSERVICEFILE", folder_.Path("pg_service.conf").string());
  const struct {
    const char* name;
    std::string uri;
    std::vector<std::pair<const char*, std::string>> env;
    bool refused;
  } cases[] = {
      {"uri", "postgresql://postgres@" + server_->HostPort() + "/postgres", {}, true},
      {"service", "postgresql://postgres@/postgres?service=remote", {}, true},
      {"pghost",
       "postgresql://postgres@/postgres",
       {{"PGHOST", address}, {"PGPORT", Port()}},
       true},
      {"pghostaddr",
       "postgresql://postgres@/postgres",
       {{"PGHOSTADDR", address}, {"PGPORT", Port()}},
       true},
      // Clear text asked for knowingly.
      {"uri_disable",
       "postgresql://postgres@" + server_->HostPort() + "/postgres?sslmode=disable",
       {},
       false},
      {"service_disable", "postgresql://postgres@/postgres?service=remote_knowingly", {}, false},
      {"pghost_disable",
       "postgresql://postgres@/postgres",
       {{"PGHOST", address}, {"PGPORT", Port()}, {"PGSSLMODE", "disable"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
    if (c.refused) {
      ExpectFailure(err::kDbCannotOpen, [&] { Database::OpenServerDatabase(c.uri); },
                    {"Cannot connect to the database server: the connection to " + address +
                         " is in clear text",
                     "sslmode=disable to connect in clear text knowingly"});
    } else {
      auto db = Database::OpenServerDatabase(c.uri);
      EXPECT_EQ(db->OpenRecordset("SELECT 1 AS one")->Field("one").AsInteger(), 1);
    }
  }
}

}  // namespace
}  // namespace velmori::db
