// A client PC's link to the database server pulled while its snapcount
// writes a group: in the middle of the group's writes, just before their
// commit, or once it has asked for the group's rows and not heard the
// answer. The server is left with a session that holds the group's rows
// and whose client will never speak again, in a state no limit of the
// server's own may end (in the middle of a request it is not idle). The
// server PC's next 集計 and fivecount, on the server directly, succeed all
// the same: the server finds the link dead and ends that session before
// the programs' lock wait runs out, and 集計's own other session, idle in
// its transaction while its cells wait, is not taken for a dead one. The
// client's snapcount run again then leaves what an undisturbed day does.
//
// The link is cut by a proxy; the system then drops its packets, as a
// pulled cable does, which on the loopback takes a network of the test's
// own, and with it a durable cluster of its own.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"
#include "testsupport/link_cut_proxy.h"
#include "testsupport/pg_database.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::LinkCut;
using test::PlantFixture;

// The hour's runs, each at its own moment as the scheduler starts them.
constexpr char kHourBefore[] = "2024/01/05 10:05:00";
constexpr char kHourly[] = "2024/01/05 11:05:00";
constexpr char kFive[] = "2024/01/05 11:05:20";
constexpr char kSnap[] = "2024/01/05 11:05:30";
// Tags enough for a group of writes of some length.
constexpr int kTags = 12;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// What `command` writes (its errors too), or "" when it fails.
std::string Output(const std::string& command, bool* ok) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  *ok = pipe != nullptr;
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  *ok = pclose(pipe) == 0;
  return out;
}

// The port of a postgresql://user@host:port/... URI.
int PortOf(const std::string& uri) {
  const size_t host = uri.find('@') + 1;
  return std::atoi(uri.c_str() + uri.find(':', host) + 1);
}

constexpr char kClusterScript[] = VELMORI_SOURCE_DIR "/scripts/pg_cluster.sh";

VELMORI_TEST_NEEDS(PulledLinkTest, kServer);
class PulledLinkTest : public ::testing::Test {
 protected:
  // The network and the cluster are the process's own, made once.
  static void SetUpTestSuite() {
    if (!test::PgAvailable()) {
      skip_ = test::kNoPgCluster;
      return;
    }
    skip_ = test::OwnLoopback();
    if (!skip_.empty()) return;
    char dir[] = "/tmp/velmori-pulled-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      skip_ = "no folder for a cluster of its own";
      return;
    }
    cluster_ = dir;
    bool ok = false;
    const std::string started = Output(std::string(kClusterScript) + " start " + cluster_ +
                                           " --durable --until-gone " + std::to_string(getpid()),
                                       &ok);
    if (!ok) {
      skip_ = "no cluster of its own: " + started;
      return;
    }
    ::setenv("VELMORI_TEST_PG", started.substr(0, started.find('\n')).c_str(), 1);
    // The password serves on the proxy's port too.
    const std::string password_file = cluster_ + "/pgpass";
    ::setenv("PGPASSFILE", password_file.c_str(), 1);
    std::ifstream in(password_file);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
      const size_t host = line.find(':');
      const size_t port = line.find(':', host + 1);
      lines += line.substr(0, host + 1) + "*" + line.substr(port) + "\n";
    }
    in.close();
    std::ofstream(password_file, std::ios::app) << lines;
  }
  static void TearDownTestSuite() {
    bool ok = false;
    if (!cluster_.empty()) Output(std::string(kClusterScript) + " stop " + cluster_, &ok);
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  // A plant on the server whose day rows the hour's runs write.
  void MakePlant() {
    plant_.reset();
    plant_ =
        std::make_unique<PlantFixture>(VELMORI_BIN_DIR "/mkinstall", test::DbEngine::kPostgres);
    fault::AddTags(*plant_, "T", kTags);
    std::map<std::string, std::map<int, double>> minutes;
    for (int k = 0; k < kTags; ++k) {
      char name[8];
      std::snprintf(name, sizeof name, "T%04d", k);
      for (int m = 0; m < 12 * 60; ++m) minutes[name][m] = k + m % 7;
    }
    plant_->WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
    plant_->CloseDatabases();
    uri_ = plant_->server()->uri();
    // The hour before makes the day's rows, which the runs then lock.
    ASSERT_EQ(Run("集計", kHourBefore), 0) << plant_->Read("output.txt");
  }

  int Run(const char* program, const char* now) {
    const int status =
        fault::WaitAtMost(fault::Start(plant_->Path(program), now, "", plant_->Path("output.txt")));
    EXPECT_NE(status, fault::kStillRunning) << program << " hung";
    return status;
  }

  // The server's session of the client's snapcount: in a transaction that
  // has written or locked rows ("1"), or gone ("0").
  std::string ClientSessionsHoldingRows() {
    return Trimmed(plant_->server()->Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
        "application_name = 'velmori-snapcount' AND backend_xid IS NOT NULL"));
  }

  static std::string skip_;
  static std::string cluster_;  // its folder
  std::unique_ptr<PlantFixture> plant_;
  std::string uri_;
};

std::string PulledLinkTest::skip_;
std::string PulledLinkTest::cluster_;

TEST_F(PulledLinkTest, TheServersRunsSucceedAndTheClientsRunAgainLeavesAnUndisturbedHour) {
  struct Case {
    const char* name;
    LinkCut where;
    const char* pattern;
  };
  const Case cases[] = {
      {"in the middle of the group's writes", LinkCut::kMidwayBefore, "COMMIT"},
      {"just before the group's commit", LinkCut::kBefore, "COMMIT"},
      {"once the group's rows are asked for", LinkCut::kAfterAnswerAsked, "FOR UPDATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakePlant());

    // What the hour's runs leave undisturbed.
    fault::DatabaseSnapshot snapshot(*plant_);
    ASSERT_EQ(Run("集計", kHourly), 0) << plant_->Read("output.txt");
    ASSERT_EQ(Run("fivecount", kFive), 0) << plant_->Read("output.txt");
    ASSERT_EQ(Run("snapcount", kSnap), 0) << plant_->Read("output.txt");
    const auto undisturbed = fault::Contents(*plant_);
    snapshot.Restore();
    fs::remove(plant_->Path("LXLOG/20240105.TXT"));

    // The client's snapcount, its link pulled at the byte: its session on
    // the server holds the group's rows. The client itself is let go (it
    // would wait its own limit on a link that no longer answers).
    test::LinkCutProxy proxy(PortOf(uri_),
                             [](int port) { EXPECT_TRUE(test::SilenceOnLoopback(port)); });
    proxy.CutAt(c.where, c.pattern);
    plant_->SetConfig("DB", "Name", proxy.Through(uri_));
    const pid_t client =
        fault::Start(plant_->Path("snapcount"), kSnap, "", plant_->Path("client.txt"));
    ASSERT_TRUE(test::WaitUntil([&] { return proxy.cut(); })) << plant_->Read("client.txt");
    kill(client, SIGKILL);
    fault::Wait(client);
    plant_->SetConfig("DB", "Name", uri_);
    EXPECT_EQ(ClientSessionsHoldingRows(), "1");

    // The server PC's runs wait on those rows until the server has found
    // the link dead, then do their work.
    EXPECT_EQ(Run("集計", kHourly), 0) << plant_->Read("output.txt");
    EXPECT_EQ(Run("fivecount", kFive), 0) << plant_->Read("output.txt");
    EXPECT_EQ(ClientSessionsHoldingRows(), "0");
    const std::string log = fs::exists(plant_->Path("LXLOG/20240105.TXT"))
                                ? Cp932ToUtf8(plant_->Read("LXLOG/20240105.TXT"))
                                : "";
    EXPECT_FALSE(fault::HasRunFailure(log)) << log;

    // The client, its link back, runs again.
    EXPECT_EQ(Run("snapcount", kSnap), 0) << plant_->Read("output.txt");
    EXPECT_EQ(fault::Contents(*plant_), undisturbed);
  }
}

}  // namespace
}  // namespace velmori
