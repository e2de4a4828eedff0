// The built 集計 on an installation whose databases lie on a PostgreSQL
// server that fails it: a server it cannot reach, one that refuses its
// password or gets none from a password file libpq does not read, one
// that ends its connection in the middle of the run, one whose process
// stops answering (ended by the program's own limit or a stop). Each ends
// the run as any database failure does: exit status 1, the
// flag "0", the two failure lines, the server named once and never with a
// password, and nothing of the group in hand kept.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"
#include "testsupport/pg_database.h"
#include "testsupport/private_servers.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

using test::DbEngine;
using test::PlantFixture;

constexpr char kNow[] = "2024/01/05 11:05:00";

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class ServerFaultTest : public ::testing::Test {
 protected:
  void MakePlant(DbEngine engine) {
    // The one before gives the program folder back before the next takes it.
    plant.reset();
    plant = std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", engine);
  }

  // 集計 for the hour ending 11:00 (or the hour `argument` names); a run that has not ended within
  // the wait limit is killed and fails the test.
  int RunHourly(const std::string& argument = "") {
    const int status = fault::WaitAtMost(
        fault::Start(plant->Path("集計"), kNow, argument, plant->Path("output.txt")));
    EXPECT_NE(status, fault::kStillRunning) << "集計 hung";
    return status;
  }

  // The run's log: the two failure lines, `shown` in exactly one of them,
  // `secret` in none.
  void ExpectFailureNaming(const std::string& shown, const std::string& secret) {
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    const std::string log = Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT"));
    const std::vector<std::string> lines = fault::LogLines(log);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find("ﾒｲﾝDBの集計保存エラー発生"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(shown), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(shown), std::string::npos) << lines[1];
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
    EXPECT_EQ(plant->Read("output.txt"), "");
  }

  std::unique_ptr<PlantFixture> plant;
};

// None needs a server: a password in the URI and a connection text are
// refused before any connection is tried, the last finds nothing at port 1.
TEST_F(ServerFaultTest, APasswordInTheUriOrAServerThatIsNotThereFailsTheRun) {
  struct Case {
    const char* name;
    const char* shown;
    const char* refusal;
  };
  const Case cases[] = {
      // Shown in no part, as any part could hold the password.
      {"postgresql://velmori:Secret1@127.0.0.1:1/velmori",
       "URI carries a password; it is not shown", "ｴﾗｰ番号  3024"},
      {"postgresql://velmori@127.0.0.1:1/velmori?sslmode=disable&password=Secret1",
       "URI carries a password; it is not shown", "password file"},
      // libpq's keyword=value text: refused, and never shown.
      {"host=127.0.0.1 port=1 user=velmori password=Secret1 dbname=velmori",
       "connection text of keyword=value pairs", "ｴﾗｰ番号  3024"},
      {"postgresql://velmori@127.0.0.1:1/velmori?connect_timeout=5",
       "postgresql://velmori@127.0.0.1:1/velmori?connect_timeout=5 (schema master)",
       "Cannot connect to the database server"},
  };
  MakePlant(DbEngine::kSqlite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(plant->Path("LXLOG/20240105.TXT"));
    plant->SetConfig("DB", "Name", c.name);
    EXPECT_EQ(RunHourly(), 1);
    ExpectFailureNaming(c.shown, "Secret1");
    EXPECT_NE(Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT")).find(c.refusal), std::string::npos);
  }
}

VELMORI_TEST_NEEDS(PgServerFaultTest, kServer);
class PgServerFaultTest : public ServerFaultTest {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    MakePlant(DbEngine::kPostgres);
  }

  // Another session holds the row of `tag` in D_DDAT (one the test made)
  // until EndHolder, so a run that comes to write it waits there.
  void HoldRow(int64_t tag) {
    Hold("SELECT 1 FROM data.d_ddat WHERE tag_id = " + std::to_string(tag) + " FOR UPDATE");
  }
  // The tag's row of 2024/1/5 as another session adds it and does not
  // commit: a run that adds it too waits.
  void HoldNewRow(int64_t tag) {
    Hold("INSERT INTO data.d_ddat (tag_id, date) VALUES (" + std::to_string(tag) +
         ", $$2024/1/5$$)");
  }
  void Hold(const std::string& statement) {
    const std::string holder = "PGAPPNAME=velmori_holder psql -X -q -d '" + plant->server()->uri() +
                               "' -c 'BEGIN; " + statement +
                               "; SELECT pg_sleep(300); COMMIT' >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(holder.c_str()), 0);
    ASSERT_TRUE(test::WaitUntil([&] {
      return Sessions("application_name = 'velmori_holder' AND wait_event = 'PgSleep'") == "1";
    }));
  }
  // Only this test's holder: the tests run side by side on one cluster.
  void EndHolder() {
    if (!plant || !plant->server()) return;
    test::RunPsql(plant->server()->uri(),
                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE application_name = 'velmori_holder' AND datname = current_database()");
  }
  void TearDown() override {
    EndHolder();
    if (!role_.empty()) test::RunPsql(test::PgBaseUri(), "DROP ROLE IF EXISTS " + role_);
  }

  // Sessions on the plant's database that meet `where`, counted.
  std::string Sessions(const std::string& where) {
    return Trimmed(plant->server()->Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND " + where));
  }
  // The server process of the run's session that waits for a row lock,
  // once there is one; 集計 names its connections.
  // 0 when none came.
  pid_t RunWaitingOnALock() {
    const std::string waiting = "application_name = 'velmori-hourly' AND wait_event_type = 'Lock'";
    if (!test::WaitUntil([&] { return Sessions(waiting) == "1"; })) return 0;
    return std::stoi(Trimmed(plant->server()->Psql(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND " + waiting)));
  }

  // A role with the password "Right1", as which [DB] Name names the
  // installation's database: postgresql://<role>@127.0.0.1:<port>/<database>.
  // Its URI.
  std::string UseRoleWithPassword() {
    role_ = "velmori_pw_" + std::to_string(::getpid());
    test::RunPsql(test::PgBaseUri(), "DROP ROLE IF EXISTS " + role_);
    plant->server()->Psql("CREATE ROLE " + role_ + " LOGIN PASSWORD 'Right1'");
    const std::string uri = plant->server()->uri();
    const size_t user = uri.find("://") + 3;
    const std::string host_part = uri.substr(uri.find('@', user) + 1);
    port_ =
        host_part.substr(host_part.find(':') + 1, host_part.find('/') - host_part.find(':') - 1);
    const std::string role_uri = uri.substr(0, user) + role_ + "@" + host_part;
    plant->SetConfig("DB", "Name", role_uri);
    plant->CloseDatabases();
    return role_uri;
  }

  // 集計 with PGPASSFILE naming a password file that gives the role
  // `password`, with the file mode `mode`.
  int RunHourlyWithPasswordFile(const std::string& password, mode_t mode) {
    plant->Write("pgpass", "127.0.0.1:" + port_ + ":*:" + role_ + ":" + password + "\n");
    EXPECT_EQ(::chmod(PasswordFile().c_str(), mode), 0);
    const char* before = std::getenv("PGPASSFILE");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("PGPASSFILE", PasswordFile().c_str(), 1);
    const int status = RunHourly();
    if (before != nullptr) {
      ::setenv("PGPASSFILE", saved.c_str(), 1);
    } else {
      ::unsetenv("PGPASSFILE");
    }
    return status;
  }
  std::string PasswordFile() const { return plant->Path("pgpass").string(); }
  std::string Log() const { return Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT")); }

  std::string role_;
  std::string port_;
};

// A role with a password, and a password file that gives the wrong one.
TEST_F(PgServerFaultTest, APasswordTheServerRefusesFailsTheRun) {
  const std::string role_uri = UseRoleWithPassword();
  EXPECT_EQ(RunHourlyWithPasswordFile("Wrong1", 0600), 1);
  ExpectFailureNaming(role_uri + " (schema master)", "Wrong1");
  EXPECT_NE(Log().find("password authentication failed"), std::string::npos);
  EXPECT_EQ(Log().find("password file"), std::string::npos);
}

// libpq reads no password file that its group or others may use, and says
// so only on standard error: the failure names the file and the remedy.
TEST_F(PgServerFaultTest, APasswordFileOthersMayUseIsNamedInTheFailure) {
  const std::string role_uri = UseRoleWithPassword();
  for (const mode_t mode : {0640, 0604}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(plant->Path("LXLOG/20240105.TXT"));
    EXPECT_EQ(RunHourlyWithPasswordFile("Right1", mode), 1);
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    const std::vector<std::string> lines = fault::LogLines(Log());
    ASSERT_EQ(lines.size(), 2u) << Log();
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(mode));
    EXPECT_NE(lines[1].find("no password supplied; the password file " + PasswordFile() +
                            " was not read: its group or others may use it (mode " + shown +
                            "), and libpq reads only an owner-only one (chmod 0600 " +
                            PasswordFile() + ") (" + role_uri + " (schema master))"),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(Log().find("Right1"), std::string::npos);
  }
  // Owner-only, it is read: the role gets past the password.
  std::filesystem::remove(plant->Path("LXLOG/20240105.TXT"));
  RunHourlyWithPasswordFile("Right1", 0600);
  EXPECT_EQ(Log().find("no password supplied"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("password file"), std::string::npos) << Log();
}

// The run waits inside its first group, on a row another session adds,
// having written the group's first row; then the server ends its
// connections.
TEST_F(PgServerFaultTest, AConnectionEndedInTheMiddleOfTheRunFailsItAndUndoesTheGroup) {
  const int64_t first = plant->AddTag({.name = "T0"});
  const int64_t second = plant->AddTag({.name = "T1"});
  std::map<std::string, std::map<int, double>> m;
  PlantFixture::FillHour(m["T0"], 11, 5);
  PlantFixture::FillHour(m["T1"], 11, 7);
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();

  const test::PgDatabase& server = *plant->server();
  HoldNewRow(second);
  const pid_t pid = fault::Start(plant->Path("集計"), kNow, "", plant->Path("output.txt"));
  ASSERT_GT(RunWaitingOnALock(), 0);
  // It has written in the group: the first tag's row.
  EXPECT_EQ(Trimmed(server.Psql(
                "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE a.application_name = 'velmori-hourly' AND a.wait_event_type = 'Lock' AND "
                "l.granted "
                "AND l.mode = 'RowExclusiveLock' AND l.relation = 'data.d_ddat'::regclass")),
            "1");
  server.Psql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
      "AND application_name = 'velmori-hourly'");
  const int status = fault::WaitAtMost(pid);
  EXPECT_EQ(status, 1);

  ExpectFailureNaming(server.uri() + " (schema data)", "password");
  EXPECT_NE(Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT")).find("terminating connection"),
            std::string::npos);
  // The first tag's row was written in the group the connection took with it.
  EXPECT_EQ(Trimmed(server.Psql("SELECT count(*) FROM data.d_ddat WHERE tag_id = " +
                                std::to_string(first))),
            "0");

  // Once the server serves again, the next run does the hour whole.
  EndHolder();
  EXPECT_EQ(RunHourly(), 0) << plant->Read("output.txt");
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", first, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant->Cell("D_DDAT", second, "2024/1/5", "DATA_11"), "7.0");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

// [DB] Name lists a primary whose server stopped (SIGSTOP: its port still
// takes connections, nothing answers) before the plant's server, as a
// promoted standby stands after a hung primary: each connection gives the
// first host up after its wait and the run does the hour on the next.
TEST_F(PgServerFaultTest, AHungFirstHostCostsEachConnectionItsWaitAndTheRunGoesOn) {
  const int64_t tag = plant->AddTag({.name = "T0"});
  std::map<std::string, std::map<int, double>> m;
  PlantFixture::FillHour(m["T0"], 11, 5);
  plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
  plant->CloseDatabases();
  test::PrivateCluster primary;
  const pid_t postmaster = primary.Postmaster();
  ASSERT_EQ(kill(postmaster, SIGSTOP), 0);
  const std::string uri = plant->server()->uri();
  const size_t hosts = uri.find('@') + 1;
  // The wait is each host's, the plant's server's too: 5 s lets a busy
  // machine's server take its time to fork and authenticate.
  plant->SetConfig("DB", "Name",
                   uri.substr(0, hosts) + primary.HostPort() + "," + uri.substr(hosts) +
                       "?connect_timeout=5&target_session_attrs=read-write");
  const int status = RunHourly();
  kill(postmaster, SIGCONT);
  EXPECT_EQ(status, 0) << plant->Read("output.txt");
  plant->SetConfig("DB", "Name", uri);  // the first host serves again, for nobody here
  plant->ReopenDatabases();
  EXPECT_EQ(plant->Cell("D_DDAT", tag, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

// The server process of the run's session stops answering (SIGSTOP, as a
// dead disk or a swapped-out process leaves it) while the run waits in its
// first group on a row another session holds, or every server process of
// the run does. The connection stays up and
// the server's own time-outs are kept by the process that stopped: the
// program's own limit ends the wait, or SIGTERM does. The run fails with
// its two lines, the flag "0" and the hour named; once the server process
// goes on, the run named gives the tables an undisturbed run gives.
TEST_F(PgServerFaultTest, AServerProcessThatStopsAnsweringFailsTheRunAtItsLimitOrAStop) {
  struct Case {
    const char* name;
    // The server's own statement limit, in the URI as an installation may
    // set it: 15 s makes the program's limit 25 s, with its margin. It must
    // outlast the test's finding and stopping of the server process on a
    // busy machine, or the server's own limit ends the statement first.
    // Without one the layer's 30 minutes stand, and only the stop ends the
    // wait.
    const char* uri_options;
    int signal;
    const char* cause;
    const char* number;
    bool all = false;  // every server process of the run stops, not just the waiting one
  };
  const Case cases[] = {
      {"all", "?options=-c%20statement_timeout%3D15000", 0,
       "The database server did not answer within 25 s; the connection was given up",
       "ｴﾗｰ番号  3146DAO.Recordset", true},
      {"limit", "?options=-c%20statement_timeout%3D15000", 0,
       "The database server did not answer within 25 s; the connection was given up",
       "ｴﾗｰ番号  3146DAO.Recordset"},
      {"SIGTERM", "", SIGTERM,
       "SIGTERM ended the wait for the database server's answer; the connection was given up",
       "ｴﾗｰ番号  18DAO.Recordset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePlant(DbEngine::kPostgres);
    const int64_t first = plant->AddTag({.name = "T0"});
    const int64_t second = plant->AddTag({.name = "T1"});
    std::map<std::string, std::map<int, double>> m;
    PlantFixture::FillHour(m["T0"], 11, 5);
    PlantFixture::FillHour(m["T1"], 11, 7);
    plant->WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant->data().Execute("INSERT INTO D_DDAT (TAG_ID, DATE) VALUES (?, ?)",
                          {second, std::string("2024/1/5")});
    const std::string uri = plant->server()->uri() + c.uri_options;
    plant->SetConfig("DB", "Name", uri);
    plant->CloseDatabases();

    // What an undisturbed run leaves.
    fault::DatabaseSnapshot snapshot(*plant);
    ASSERT_EQ(RunHourly(), 0) << plant->Read("output.txt");
    const auto undisturbed = fault::Contents(*plant);
    snapshot.Restore();
    std::filesystem::remove(plant->Path("LXLOG/20240105.TXT"));

    HoldRow(second);
    const pid_t run = fault::Start(plant->Path("集計"), kNow, "", plant->Path("output.txt"));
    const pid_t server_process = RunWaitingOnALock();
    ASSERT_GT(server_process, 0);
    std::vector<pid_t> stopped = {server_process};
    if (c.all) {
      stopped.clear();
      std::istringstream pids(plant->server()->Psql(
          "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
          "application_name = 'velmori-hourly'"));
      for (pid_t p = 0; pids >> p;) stopped.push_back(p);
    }
    // Whatever becomes of the test, the server processes go on.
    struct Resume {
      std::vector<pid_t> pids;
      ~Resume() {
        for (pid_t p : pids) kill(p, SIGCONT);
      }
    } resume{stopped};
    for (pid_t p : stopped) ASSERT_EQ(kill(p, SIGSTOP), 0);
    ASSERT_EQ(ReadConfigValue("SYUKEI", "FLG"), "1");
    if (c.signal != 0) kill(run, c.signal);
    // The run ends by its limit or the stop, as its log says below, not
    // by the stall's end (never); with every connection of the run
    // stalled, their undoing adds a moment, not a wait each. How long a
    // busy machine takes to get there is the machine's: the clock only
    // catches a run that hangs.
    EXPECT_EQ(fault::WaitAtMost(run), 1);

    ExpectFailureNaming(uri + " (schema data)", "password");
    const std::vector<std::string> lines =
        fault::LogLines(Cp932ToUtf8(plant->Read("LXLOG/20240105.TXT")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(c.number), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(c.cause), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("D_DDAT"), std::string::npos) << lines[1];  // the statement
    const std::string named = "   Value:集計 2024/01/05 11:00:00   Index:999";
    EXPECT_NE(lines[0].find(named), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(named), std::string::npos) << lines[1];

    // The server process goes on, finds its statement cancelled and its
    // client gone, and undoes the group.
    for (pid_t p : stopped) kill(p, SIGCONT);
    EndHolder();
    ASSERT_TRUE(
        test::WaitUntil([&] { return Sessions("application_name = 'velmori-hourly'") == "0"; }));
    EXPECT_EQ(RunHourly("2024/01/05 11:00:00"), 0) << plant->Read("output.txt");
    EXPECT_EQ(fault::Contents(*plant), undisturbed);
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    plant->ReopenDatabases();
    EXPECT_EQ(plant->Cell("D_DDAT", first, "2024/1/5", "DATA_11"), "5.0");
    EXPECT_EQ(plant->Cell("D_DDAT", second, "2024/1/5", "DATA_11"), "7.0");
  }
}

}  // namespace
}  // namespace velmori
