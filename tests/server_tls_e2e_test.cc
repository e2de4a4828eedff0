// An installation on a PostgreSQL server that takes connections over TLS
// only, named by a URI of over 400 bytes that asks for the server's
// certificate to be verified (sslmode=verify-full, the root certificate in
// a deep folder): mkinstall --database makes it, and every program that
// connects works on it, each under a name of its own; a URI that trusts
// another root certificate is refused.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/databases/db_paths.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/text/datetime.h"
#include "reaggregate/program_launcher.h"
#include "reaggregate/slot_loop.h"
#include "settings/launch.h"
#include "settings/session.h"
#include "slotconvert/convert_database.h"
#include "tests/fault_harness.h"
#include "testsupport/pg_database.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::PlantFixture;
using test::ScopedEnv;

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// An environment variable set for as long as this lives.

// A private cluster of its own that takes TLS connections only
// (scripts/pg_cluster.sh start DIR --tls), the tests' cluster while it
// lives: databases made meanwhile lie there, and its password file serves.
class TlsCluster {
 public:
  TlsCluster() {
    char name[] = "/tmp/velmori-tls-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir_ = name;
    const CommandResult started = RunCommand(Quoted(kScript) + " start " + Quoted(dir_.string()) +
                                             " --tls --until-gone " + std::to_string(::getpid()));
    if (started.status != 0) {
      ADD_FAILURE() << "the TLS cluster did not start: " << started.output;
      return;
    }
    base_uri_ = started.output.substr(0, started.output.find('\n'));
    base_.emplace("VELMORI_TEST_PG", base_uri_);
    password_file_.emplace("PGPASSFILE", (dir_ / "pgpass").string());
  }
  ~TlsCluster() {
    base_.reset();
    password_file_.reset();
    if (!dir_.empty()) RunCommand(Quoted(kScript) + " stop " + Quoted(dir_.string()));
  }

  bool running() const { return !base_uri_.empty(); }
  fs::path root_certificate() const { return dir_ / "tls" / "root.crt"; }
  // The server's log, which names every connection it authorized.
  std::string Log() const {
    std::ifstream in(dir_ / "run" / "server.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static constexpr char kScript[] = VELMORI_SOURCE_DIR "/scripts/pg_cluster.sh";
  fs::path dir_;
  std::string base_uri_;
  std::optional<ScopedEnv> base_;
  std::optional<ScopedEnv> password_file_;
};

VELMORI_TEST_NEEDS(ServerTlsTest, kServer);
class ServerTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    cluster_.emplace();
    ASSERT_TRUE(cluster_->running());
    database_.emplace();
  }
  void TearDown() override {
    database_.reset();
    cluster_.reset();
  }

  // The URI of the test's database with `root` as the root certificate,
  // which it copies deep into the work folder, and parameters enough to
  // take it past 400 bytes, sslmode=verify-full last.
  std::string LongUri(const fs::path& root) {
    fs::path folder = work_.Path("certificates");
    for (const char* part : {"plant-network", "certificate-authority-of-the-velmori-plant",
                             "issued-for-the-reporting-programs-of-this-installation",
                             "valid-for-the-database-server-on-the-plant-network"}) {
      folder /= part;
    }
    folder /= root.parent_path().filename();  // one folder for each root
    fs::create_directories(folder);
    const fs::path copy = folder / root.filename();
    fs::copy_file(root, copy, fs::copy_options::overwrite_existing);
    const std::string uri = database_->uri();
    return uri.substr(0, uri.find('?')) +
           "?connect_timeout=10&keepalives_idle=20&keepalives_interval=5"
           "&target_session_attrs=read-write&sslrootcert=" +
           copy.string() + "&sslmode=verify-full";
  }

  // A root certificate of a certificate authority the server's
  // certificate does not come from.
  fs::path StrangersRoot() {
    const fs::path folder = work_.Path("stranger");
    fs::create_directories(folder);
    const CommandResult made = RunCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj '/CN=another CA' -keyout " +
        Quoted((folder / "root.key").string()) + " -out " + Quoted((folder / "root.crt").string()));
    EXPECT_EQ(made.status, 0) << made.output;
    return folder / "root.crt";
  }

  std::optional<TlsCluster> cluster_;
  std::optional<test::PgDatabase> database_;
  test::TempFolder work_{"velmori-tls-work"};
};

TEST_F(ServerTlsTest, EveryProgramWorksThroughAVerifyingUriOfOver400Bytes) {
  const std::string uri = LongUri(cluster_->root_certificate());
  ASSERT_GE(uri.size(), 400u);
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", uri);
  EXPECT_EQ(MasterDbPlace().name(), uri);

  const int64_t flow = plant.AddTag({.name = "FLOW"});
  std::map<std::string, std::map<int, double>> minutes;
  for (int m = 0; m < 1440; ++m) minutes["FLOW"][m] = 5;
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), minutes);
  plant.master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)",
                         {flow});
  plant.master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (1)");
  plant.SetConfig("5MIN", "FLG", "1");
  plant.SetConfig("File", "CsvOut", "1");
  plant.SetConfig("Teiji", "Flg", "0");
  plant.CloseDatabases();

  // The batch programs, as the plant's scheduler starts them.
  EXPECT_EQ(fault::Run(plant.Path("集計"), "2024/01/05 11:05:00"), 0);
  EXPECT_EQ(fault::Run(plant.Path("snapcount"), "2024/01/05 11:05:30"), 0);
  EXPECT_EQ(fault::Run(plant.Path("fivecount"), "2024/01/05 11:05:20"), 0);
  EXPECT_EQ(fault::Run(plant.Path("halfcount"), "2024/01/05 11:10:00", "2024/01/05 11:00:00"), 0);
  ASSERT_TRUE(fault::WaitUntilEnded(plant.Path("集計")));
  EXPECT_EQ(fault::Run(plant.Path("autoprint"), "2024/01/06 06:30:00"), 0);
  EXPECT_TRUE(fs::is_regular_file(plant.Path("CSV/24010501.csv")));

  // 再集計 starts 集計 for the hour again.
  {
    ScopedEnv now("VELMORI_NOW", "2024/01/05 11:20:00");
    ProgramLauncher launcher;
    const SlotLoopResult again =
        RunSlotLoop(ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 11),
                    MakeDateTime(2024, 1, 5, 11), plant.folder().string(), launcher, {});
    EXPECT_EQ(again.end, SlotLoopResult::End::kDone) << again.failure;
    EXPECT_EQ(again.started, 1);
  }
  for (const char* log : {"LXLOG/20240105.TXT", "LXLOG/20240106.TXT"}) {
    EXPECT_EQ(Cp932ToUtf8(plant.Read(log)), "") << log;
  }

  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", flow, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.data()
                .OpenRecordset("SELECT COUNT(*) AS N FROM D_5DAT", db::RecordsetType::kSnapshot)
                ->Field("N")
                .AsInteger(),
            1);
  EXPECT_EQ(plant.data()
                .OpenRecordset("SELECT COUNT(*) AS N FROM D_30DAT", db::RecordsetType::kSnapshot)
                ->Field("N")
                .AsInteger(),
            1);
  plant.CloseDatabases();

  // The settings program's reads, and slotconvert's look at the server.
  SettingsSession session;
  session.SetPaths(ReadSettingsPaths());
  EXPECT_EQ(session.MasterDbPath.name(), uri);
  ScriptedMessages seam;
  int64_t tags = 0;
  EXPECT_TRUE(ReadFromMasterDatabase(session, seam, [&](db::Database& master) {
    tags = master.OpenRecordset("SELECT COUNT(*) AS N FROM M_TAG", db::RecordsetType::kSnapshot)
               ->Field("N")
               .AsInteger();
  }));
  CloseSharedDatabase(session);
  EXPECT_EQ(tags, 1);
  EXPECT_TRUE(seam.texts().empty());
  EXPECT_NO_THROW(CheckServerDataDatabase(session.DataDbPath.name()));

  // Each program came over TLS under its own name.
  const std::string log = cluster_->Log();
  for (const char* name : {"velmori-mkinstall", "velmori-hourly", "velmori-snapcount",
                           "velmori-fivecount", "velmori-halfcount", "velmori-autoprint"}) {
    EXPECT_NE(log.find(std::string("application_name=") + name + " SSL enabled"), std::string::npos)
        << name << "\n"
        << log;
  }
}

TEST_F(ServerTlsTest, AServerTheRootCertificateDoesNotVouchForIsRefused) {
  const std::string stranger = LongUri(StrangersRoot());
  const fs::path folder = work_.Path("plant");
  const CommandResult refused = RunCommand(Quoted(VELMORI_BIN_DIR "/mkinstall") + " --database " +
                                           Quoted(stranger) + " " + Quoted(folder.string()));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("certificate verify failed"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(folder / "VELMORI.ini"));

  // An installation that trusts the right root, then the other one.
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall", LongUri(cluster_->root_certificate()));
  plant.CloseDatabases();
  plant.SetConfig("DB", "Name", stranger);
  const fs::path output = plant.Path("output.txt");
  EXPECT_EQ(fault::Run(plant.Path("集計"), "2024/01/05 11:05:00", "", output), 1);
  const std::string log = Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT"));
  EXPECT_NE(log.find("certificate verify failed"), std::string::npos) << log;
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

}  // namespace
}  // namespace velmori
