// Runs the built mkinstall tool on temporary folders and looks at what it
// leaves there.

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/config/config_keys.h"
#include "core/databases/schema.h"
#include "platform/db/db.h"
#include "platform/db/sql_translate.h"
#include "platform/profile/profile.h"
#include "testsupport/pg_database.h"
#include "testsupport/private_servers.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The stored queries of a master made in place, sorted.
std::vector<std::string> SortedQueryNames(db::Database& master) {
  std::vector<std::string> names = master.QueryDefNames();
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FreshMasterQueryNames() {
  test::TempFolder temp("mkinstall_queries");
  auto master = db::Database::Create(temp.Path("master.mdb").string());
  CreateMasterSchema(*master);
  std::vector<std::string> names = SortedQueryNames(*master);
  master->Close();
  return names;
}

struct FileState {
  fs::file_time_type mtime;
  std::string content;
  friend bool operator==(const FileState&, const FileState&) = default;
};

class MkinstallTest : public ::testing::Test {
 protected:
  // Exit code of `mkinstall folder`; its standard error goes to err_.
  int Run(const fs::path& folder, const fs::path& program = VELMORI_BIN_DIR "/mkinstall") {
    return RunArgs({folder.string()}, program);
  }
  // Its standard output goes to out_.
  int RunArgs(const std::vector<std::string>& args,
              const fs::path& program = VELMORI_BIN_DIR "/mkinstall") {
    std::string cmd = "'" + program.string() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (root_ / "out.txt").string() + "' 2>'" + (root_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    err_ = Read(root_ / "err.txt");
    out_ = Read(root_ / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static std::map<std::string, FileState> Snapshot(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      FileState s{e.last_write_time(), ""};
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        s.content = ss.str();
      }
      files[e.path().string()] = s;
    }
    return files;
  }

  test::TempFolder temp_{"mkinstall_test"};
  const fs::path root_ = temp_.folder();
  std::string err_;
  std::string out_;
};

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Exit code of mkinstall run with `args` under the umask `mask`.
int UnderUmask(mode_t mask, const std::function<int()>& run) {
  const mode_t before = umask(mask);
  const int status = run();
  umask(before);
  return status;
}

// Every folder and file mkinstall made in `folder` has the installation's
// mode: no other account may write any of it, the engine's group may write
// the raw folder, and nothing is open to more than its owner but the way
// through to that folder.
void ExpectInstallationModes(const fs::path& folder) {
  EXPECT_EQ(ModeOf(folder), 0710u);
  for (const char* sub : {"LX_DataBase", "LXLOG", "LX_Format"}) {
    EXPECT_EQ(ModeOf(folder / sub), 0700u) << sub;
  }
  if (!fs::is_symlink(folder / "LX_RawData")) {
    EXPECT_EQ(ModeOf(folder / "LX_RawData"), 0770u);
  }
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_symlink() || e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    const bool program =
        e.path().parent_path() == folder && name != "VELMORI.ini" && name[0] != '.';
    EXPECT_EQ(ModeOf(e.path()), program ? 0700u : 0600u) << e.path();
    ++files;
  }
  EXPECT_GT(files, 10);
}

TEST_F(MkinstallTest, MakesAWorkingInstallation) {
  // A missing folder (with a missing parent) is made; an empty one is used.
  fs::create_directory(root_ / "empty");
  for (const fs::path& folder : {root_ / "new" / "plant", root_ / "empty"}) {
    SCOPED_TRACE(folder.string());
    ASSERT_EQ(Run(folder), 0) << err_;

    for (const char* sub : {"LX_DataBase", "LX_RawData", "LXLOG", "LX_Format"}) {
      EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    }
    ASSERT_TRUE(fs::is_regular_file(folder / "mkinstall"));

    auto master = db::Database::Open((folder / "LX_DataBase" / "Velmori.mdb").string());
    for (const std::string& t : MasterTableNames()) EXPECT_TRUE(master->TableExists(t)) << t;
    EXPECT_EQ(SortedQueryNames(*master), FreshMasterQueryNames());
    auto unit = master->OpenRecordset("SELECT * FROM M_UNIT WHERE 単位NO = 1",
                                      db::RecordsetType::kSnapshot);
    EXPECT_EQ(unit->RecordCount(), 1);
    unit->Close();
    master->Close();

    auto data = db::Database::Open((folder / "LX_DataBase" / "LXData.mdb").string());
    for (const std::string& t : DataTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
    for (const std::string& t : IntervalTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
    data->Close();

    // Every key of the catalogue that a new installation holds is written
    // with its first value; every numeric key a batch program reads holds
    // a number. The installation starts with printing and export off, as
    // a server.
    const std::string ini = (folder / "VELMORI.ini").string();
    int numeric = 0;
    for (const ConfigKey* k : ConfigKeys()) {
      const std::string name = std::string(k->section) + " " + std::string(k->key);
      const std::string v = ProfileGetString(ini, k->section, k->key, "?");
      if (k->initial == nullptr) {
        EXPECT_EQ(v, "?") << name;
        continue;
      }
      EXPECT_EQ(v, k->initial_in_folder ? (folder / k->initial).string() : k->initial) << name;
      if (k->when_missing != nullptr) continue;
      ++numeric;
      EXPECT_FALSE(v.empty()) << name;
      EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << name;
    }
    EXPECT_EQ(numeric, 15);
    EXPECT_EQ(ProfileGetString(ini, "SERVER", "FLG", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "DB", "Name", "?"), "");
    EXPECT_EQ(ProfileGetString(ini, "Teiji", "Flg", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "File", "CsvOut", "?"), "0");
    EXPECT_EQ(ProfileGetString(ini, "printer", "Drv", "?"), "");
    // It holds the outside viewer's password: its owner's only.
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(MkinstallTest, RefusesAFolderThatHoldsAnInstallation) {
  const fs::path folder = root_ / "plant";
  ASSERT_EQ(Run(folder), 0) << err_;
  const auto before = Snapshot(folder);

  EXPECT_EQ(Run(folder), 1);
  EXPECT_NE(err_.find("VELMORI.ini"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Velmori.mdb"), std::string::npos) << err_;
  EXPECT_TRUE(Snapshot(folder) == before);
}

// An empty folder of another account is refused, by its owner's name:
// given the installation's mode and left to that account, it could replace
// the programs the schedule runs as the superuser made them.
TEST_F(MkinstallTest, RefusesAFolderOfAnotherAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "a folder of another account needs the superuser";
  const fs::path folder = root_ / "plant";
  fs::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  const auto before = Snapshot(folder);

  EXPECT_EQ(Run(folder), 1);
  EXPECT_NE(err_.find(folder.string() + " belongs to nobody (uid 65534), not to root (uid 0)"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_TRUE(Snapshot(folder) == before);
  EXPECT_EQ(ModeOf(folder), 0755u);

  // Its own empty folder it takes.
  ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
  EXPECT_EQ(Run(folder), 0) << err_;
  EXPECT_EQ(ModeOf(folder), 0710u);
}

TEST_F(MkinstallTest, RefusesALoneMasterDatabase) {
  const fs::path folder = root_ / "plant";
  fs::create_directories(folder / "LX_DataBase");
  std::ofstream(folder / "LX_DataBase" / "Velmori.mdb") << "x";
  const auto before = Snapshot(folder);

  EXPECT_EQ(Run(folder), 1);
  EXPECT_NE(err_.find("Velmori.mdb"), std::string::npos) << err_;
  EXPECT_TRUE(Snapshot(folder) == before);
}

TEST_F(MkinstallTest, WantsOneFolder) { EXPECT_EQ(Run(""), 2); }

// A command line the tool cannot take is refused before anything is made.
TEST_F(MkinstallTest, RefusesClientOptionsThatDoNotGoTogether) {
  const fs::path folder = root_ / "plant";
  const std::string uri = "postgresql://velmori@127.0.0.1:1/velmori";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"--raw-data", root_.string(), folder.string()}, 2, "usage: mkinstall"},
      {{"--database", uri, "--raw-data", root_.string(), folder.string()}, 2, "usage: mkinstall"},
      {{"--database", uri, "--workbook", root_.string(), folder.string()}, 2, "usage: mkinstall"},
      {{"--client", uri, "--from", root_.string(), folder.string()}, 2, "usage: mkinstall"},
      {{"--client", uri, "--database", uri, folder.string()}, 2, "usage: mkinstall"},
      {{"--client", "host=plant-db password=s3cret", folder.string()},
       1,
       "--client takes a PostgreSQL URI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    EXPECT_EQ(RunArgs(c.args), c.status);
    EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    EXPECT_EQ(err_.find("s3cret"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(folder));
  }
}

// The programs read [DB] Name whole up to its bound: a URI they could not
// read whole is refused before any connection is tried.
TEST_F(MkinstallTest, RefusesAUriTheProgramsCouldNotReadWhole) {
  const fs::path folder = root_ / "plant";
  const std::string uri = "postgresql://velmori@127.0.0.1:1/velmori?sslmode=verify-full";
  const struct {
    std::string uri;
    const char* says;
  } uris[] = {
      {uri + "&application_name=" + std::string(kDatabasePlaceBytes, 'a'),
       "[DB] Name is read up to 4096 bytes; this value has 4174"},
      {uri + "&sslrootcert=/certs/\xF0\x9F\x94\x92.crt", "outside code page 932"},
  };
  for (const char* option : {"--database", "--client"}) {
    for (const auto& u : uris) {
      SCOPED_TRACE(std::string(option) + " " + u.says);
      EXPECT_EQ(RunArgs({option, u.uri, folder.string()}), 1);
      EXPECT_EQ(err_.rfind(std::string("mkinstall: ") + option +
                               " names a URI the programs could not read whole: ",
                           0),
                0u)
          << err_;
      EXPECT_NE(err_.find(u.says), std::string::npos) << err_;
      EXPECT_NE(err_.find("; nothing was changed"), std::string::npos) << err_;
      EXPECT_FALSE(fs::exists(folder));
    }
  }
}

// A URI in which libpq finds a password is refused showing no part of it,
// wherever the password stands; one that names another computer without
// saying how it is reached (libpq's silent fall-back to clear text) too.
TEST_F(MkinstallTest, RefusesAPasswordOrAnUnsaidWayToAnotherComputer) {
  const fs::path folder = root_ / "plant";
  const struct {
    std::string uri;
    const char* says;
  } uris[] = {
      {"postgresql://plant2@127.0.0.1:1?dbname=velmori&password=S3cr@tPW", "carries a password"},
      {"postgresql://plant2@127.0.0.1:1/velmori?password=S3cr@tPW", "carries a password"},
      {"postgresql://velmori@plant-db:1/velmori", "without sslmode"},
      {"postgresql://velmori@plant-db:1/velmori?sslmode=prefer", "with sslmode=prefer"},
  };
  for (const char* option : {"--database", "--client"}) {
    for (const auto& u : uris) {
      SCOPED_TRACE(std::string(option) + " " + u.uri);
      EXPECT_EQ(RunArgs({option, u.uri, folder.string()}), 1);
      EXPECT_NE(err_.find(u.says), std::string::npos) << err_;
      EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
      for (const char* part : {"S3cr", "tPW"}) {
        EXPECT_EQ(err_.find(part), std::string::npos) << err_;
      }
      EXPECT_FALSE(fs::exists(folder));
    }
  }
}

TEST_F(MkinstallTest, AFolderNameTheFileSystemRefusesIsToldNotThrown) {
  // A name longer than a file system allows fails the first look at it.
  const fs::path folder = root_ / std::string(300, 'p');
  EXPECT_EQ(Run(folder), 1);
  EXPECT_EQ(err_.rfind("mkinstall: cannot look at " + folder.string() + ": ", 0), 0u) << err_;
  EXPECT_NE(err_.find("; nothing was changed\n"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(root_ / "new"));
}

TEST_F(MkinstallTest, AFailurePartWayIsToldAndWhatWasMadeTakenBack) {
  // A copy of the program without the layouts beside it fails after it
  // has made the folders.
  const fs::path lone = root_ / "lone";
  fs::create_directory(lone);
  fs::copy_file(VELMORI_BIN_DIR "/mkinstall", lone / "mkinstall");
  const fs::path folder = root_ / "new" / "plant";
  EXPECT_EQ(Run(folder, lone / "mkinstall"), 1);
  EXPECT_EQ(err_, "mkinstall: failed (53 mkinstall): no report layouts (*.fed) in " +
                      (lone / "LX_Format").string() + "\n");
  EXPECT_FALSE(fs::exists(root_ / "new"));

  // A failure of the file system is told by what it says.
  std::ofstream(root_ / "a-file") << "x";
  EXPECT_EQ(Run(root_ / "a-file" / "plant"), 1);
  EXPECT_EQ(err_.rfind("mkinstall: failed", 0), 0u) << err_;
  EXPECT_NE(err_.find((root_ / "a-file" / "plant").string() + ": Not a directory"),
            std::string::npos)
      << err_;
}

// Under no umask at all, as under the usual one, what mkinstall makes has
// the installation's modes, folders made above it and a folder it was given
// too: no other account can replace a program or write a database.
TEST_F(MkinstallTest, ModesComeFromTheProgramNotTheUmask) {
  for (const mode_t mask : {0u, 022u}) {
    SCOPED_TRACE(mask);
    const fs::path folder = root_ / ("umask" + std::to_string(mask)) / "plant";
    ASSERT_EQ(UnderUmask(mask, [&] { return Run(folder); }), 0) << err_;
    ExpectInstallationModes(folder);
    EXPECT_EQ(ModeOf(folder.parent_path()), 0710u);
  }
  const fs::path given = root_ / "given";
  fs::create_directory(given);
  fs::permissions(given, fs::perms::all);
  ASSERT_EQ(UnderUmask(0, [&] { return Run(given); }), 0) << err_;
  ExpectInstallationModes(given);
}

// ---------------------------------------------------------------------------
// Installations whose databases lie on a PostgreSQL server.

VELMORI_TEST_NEEDS(MkinstallServerTest, kServer);
class MkinstallServerTest : public MkinstallTest {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    pg_ = std::make_unique<test::PgDatabase>();
  }

  // What the server database holds besides the server's own.
  std::string ServerContents() const {
    return pg_->Psql(
        "SELECT nspname FROM pg_namespace WHERE nspname NOT IN ('public', 'information_schema') "
        "AND nspname NOT LIKE 'pg\\_%' UNION ALL SELECT schemaname || '.' || tablename FROM "
        "pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')");
  }

  std::unique_ptr<test::PgDatabase> pg_;
};

// Each row as a text that tells every value's type, the rows sorted: two
// tables hold the same rows when these are equal.
std::vector<std::string> TypedRows(db::Database& db, const std::string& table) {
  auto set = db.OpenRecordset("SELECT * FROM [" + table + "]", db::RecordsetType::kSnapshot);
  std::vector<std::string> rows;
  for (; !set->Eof(); set->MoveNext()) {
    std::string row;
    for (int i = 0; i < set->FieldCount(); ++i) {
      const db::Value& v = set->Field(i);
      row += v.IsNull()       ? "null"
             : v.IsInteger()  ? "int " + v.AsText()
             : v.IsDouble()   ? "real " + v.AsText()
             : v.IsDateTime() ? "time " + ToIsoText(v.AsDateTime())
                              : "text " + v.AsText();
      row += " | ";
    }
    rows.push_back(row);
  }
  set->Close();
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(MkinstallServerTest, MakesAnInstallationOnTheServer) {
  const fs::path folder = root_ / "plant";
  ASSERT_EQ(UnderUmask(0,
                       [&] {
                         return RunArgs({"--database", pg_->uri(), folder.string()});
                       }),
            0)
      << err_;
  ExpectInstallationModes(folder);
  const std::string ini = (folder / "VELMORI.ini").string();
  EXPECT_EQ(ProfileGetString(ini, "DB", "Name", "?"), pg_->uri());
  EXPECT_EQ(ProfileGetString(ini, "SERVER", "FLG", "?"), "0");
  EXPECT_FALSE(fs::exists(folder / "LX_DataBase" / "Velmori.mdb"));
  EXPECT_TRUE(fs::is_directory(folder / "LX_RawData"));

  auto master = db::Database::OpenServer(pg_->uri(), kMasterSchema);
  for (const std::string& t : MasterTableNames()) EXPECT_TRUE(master->TableExists(t)) << t;
  EXPECT_EQ(SortedQueryNames(*master), FreshMasterQueryNames());
  // The rows every master holds, and the next unit after them.
  EXPECT_EQ(TypedRows(*master, "M_UNIT"), std::vector<std::string>{"int 1 | text  | "});
  master->Execute("INSERT INTO [M_UNIT] ([名称]) VALUES ('kWh')");
  EXPECT_EQ(TypedRows(*master, "M_UNIT").back(), "int 2 | text kWh | ");
  master->Close();
  auto data = db::Database::OpenServer(pg_->uri(), kDataSchema);
  for (const std::string& t : DataTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
  for (const std::string& t : IntervalTableNames()) EXPECT_TRUE(data->TableExists(t)) << t;
  data->Close();
}

TEST_F(MkinstallServerTest, RefusesADatabaseThatHoldsAnythingAndAPasswordInTheUri) {
  const fs::path folder = root_ / "plant";
  // A password belongs in the password file; it is never shown.
  const std::string with_password =
      "postgresql://velmori:s3cret@127.0.0.1:1/velmori?sslmode=disable";
  EXPECT_EQ(RunArgs({"--database", with_password, folder.string()}), 1);
  EXPECT_EQ(err_.find("s3cret"), std::string::npos) << err_;
  EXPECT_NE(err_.find("carries a password; it is not shown"), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(folder));

  // A table of its own, or the schemas of an installation made before.
  pg_->Psql("CREATE TABLE public.kept (a int)");
  EXPECT_EQ(RunArgs({"--database", pg_->uri(), folder.string()}), 1);
  EXPECT_NE(err_.find("public.kept"), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(folder));
  pg_->Psql("DROP TABLE public.kept; CREATE SCHEMA data");
  const std::string before = ServerContents();
  EXPECT_EQ(RunArgs({"--database", pg_->uri(), folder.string()}), 1);
  EXPECT_NE(err_.find("\n  data"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ServerContents(), before);
}

// The URI names no host: PGHOST gives one, another computer whose server
// offers no TLS. The connection, not the URI, shows the clear text.
TEST_F(MkinstallServerTest, RefusesAConnectionInClearTextToAHostTheUriDoesNotName) {
  if (const std::string why = test::TestHost::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  test::TestHost host;
  test::PrivateCluster server("--netns " + host.netns() + " " + host.address());
  const test::JoinedPasswordFile password({server.PasswordFile()});
  const std::string port = server.HostPort().substr(server.HostPort().find(':') + 1);
  setenv("PGHOST", host.address().c_str(), 1);
  setenv("PGPORT", port.c_str(), 1);
  const fs::path folder = root_ / "plant";
  const int status = RunArgs({"--database", "postgresql://postgres@/postgres", folder.string()});
  unsetenv("PGHOST");
  unsetenv("PGPORT");
  EXPECT_EQ(status, 1);
  EXPECT_NE(err_.find("the connection to " + host.address() + " is in clear text"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(folder));
}

VELMORI_TEST_NEEDS(MkinstallClientTest, kServer);
// A client PC's installation on the databases a server installation made.
class MkinstallClientTest : public MkinstallServerTest {
 protected:
  void SetUp() override {
    MkinstallServerTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunArgs({"--database", pg_->uri(), server_.string()}), 0) << err_;
  }

  const fs::path server_ = root_ / "server";
  const fs::path client_ = root_ / "client";
};

TEST_F(MkinstallClientTest, MakesAClientOnTheServersDatabases) {
  const std::string before = ServerContents();
  const fs::path raw = server_ / "LX_RawData";
  // The server's link workbook, its owner's alone, under a name of its own.
  const fs::path workbook = server_ / "LX_Format" / "Plant.xls";
  std::ofstream(workbook) << "the workbook";
  fs::permissions(workbook, fs::perms::owner_read | fs::perms::owner_write);
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "--raw-data and --workbook" : "folders of its own");
    const fs::path folder = client_ / (linked ? "linked" : "own");
    std::vector<std::string> args = {"--client", pg_->uri(), folder.string()};
    if (linked) {
      args.insert(args.begin() + 2, {"--raw-data", raw.string(), "--workbook", workbook.string()});
    }
    ASSERT_EQ(RunArgs(args), 0) << err_;

    const std::string ini = (folder / "VELMORI.ini").string();
    EXPECT_EQ(ProfileGetString(ini, "SERVER", "FLG", "?"), "1");
    EXPECT_EQ(ProfileGetString(ini, "DB", "Name", "?"), pg_->uri());
    EXPECT_EQ(ProfileGetString(ini, "Nippou", "Hour", "?"), "1");
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_regular_file(folder / "snapcount"));
    EXPECT_TRUE(fs::is_directory(folder / "LXLOG"));
    EXPECT_TRUE(fs::is_empty(folder / "LX_DataBase"));
    if (linked) {
      EXPECT_TRUE(fs::is_symlink(folder / "LX_RawData"));
      EXPECT_EQ(fs::read_symlink(folder / "LX_RawData"), raw);
      const fs::path copy = folder / "LX_Format" / "Plant.xls";
      EXPECT_EQ(Read(copy), "the workbook");
      EXPECT_EQ(fs::symlink_status(copy).permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ProfileGetString(ini, "EXCEL", "FileName", "?"), "Plant.xls");
    } else {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder / "LX_RawData")));
      EXPECT_FALSE(fs::exists(folder / "LX_Format" / "Format.xls"));
      EXPECT_EQ(ProfileGetString(ini, "EXCEL", "FileName", "?"), "Format.xls");
    }
  }
  // Nothing on the server was made or changed.
  EXPECT_EQ(ServerContents(), before);
}

TEST_F(MkinstallClientTest, RefusesWhatItCannotWorkOn) {
  // A raw folder in a folder every account may write, which another
  // account could swap for one of its own.
  const fs::path open = root_ / "open";
  fs::create_directories(open / "raw");
  fs::permissions(open, fs::perms::all);
  test::PgDatabase empty;
  test::PgDatabase half;
  half.Psql("CREATE SCHEMA master; CREATE SCHEMA data");
  pg_->Psql("DROP TABLE data.d_5dat");
  const struct {
    std::string what;
    std::vector<std::string> args;
    std::vector<std::string> says;
  } cases[] = {
      // A password belongs in the password file; it is never shown.
      {"a password in the URI",
       {"--client", "postgresql://velmori:s3cret@127.0.0.1:1/velmori", client_.string()},
       {"carries a password; it is not shown"}},
      {"an empty database",
       {"--client", empty.uri(), client_.string()},
       {"holds no installation's databases", "mkinstall --database", "\n  schema master",
        "\n  schema data"}},
      {"schemas without tables",
       {"--client", half.uri(), client_.string()},
       {"\n  master.M_TAG", "\n  data.D_DDAT", "\n  data.D_5DAT"}},
      {"a table missing",
       {"--client", pg_->uri(), client_.string()},
       {"Missing:\n  data.D_5DAT\n"}},
      {"no raw data folder",
       {"--client", pg_->uri(), "--raw-data", (root_ / "nowhere").string(), client_.string()},
       {(root_ / "nowhere").string() + " is no folder"}},
      {"no workbook",
       {"--client", pg_->uri(), "--workbook", server_.string(), client_.string()},
       {server_.string() + " is no file"}},
      {"a raw folder others could swap",
       {"--client", pg_->uri(), "--raw-data", (open / "raw").string(), client_.string()},
       {open.string() + " may be changed by another account", "mode 0777"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = ServerContents();
    EXPECT_EQ(RunArgs(c.args), 1);
    for (const std::string& says : c.says) EXPECT_NE(err_.find(says), std::string::npos) << err_;
    EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("s3cret"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(client_));
    EXPECT_EQ(ServerContents(), before);
  }
  EXPECT_EQ(half.Psql("SELECT count(*) FROM pg_tables WHERE schemaname IN ('master', 'data')"),
            "0\n");
}

// The URI's role may not do on a table what the programs do there: refused
// at set-up, naming the table and what it lacks, instead of every run of
// the client failing later.
TEST_F(MkinstallClientTest, RefusesARoleWithoutTheRightsTheProgramsUse) {
  const std::string role = "velmori_client_" + std::to_string(::getpid());
  test::RunPsql(test::PgBaseUri(), "DROP ROLE IF EXISTS " + role);
  pg_->Psql("CREATE ROLE " + role);
  struct Dropped {
    const test::PgDatabase& pg;
    std::string role;
    ~Dropped() {
      test::RunPsql(pg.uri(), "DROP OWNED BY " + role);
      test::RunPsql(test::PgBaseUri(), "DROP ROLE IF EXISTS " + role);
    }
  } dropped{*pg_, role};
  const std::string all_rights =
      "GRANT USAGE ON SCHEMA master, data TO " + role +
      "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA master, data TO " + role +
      "; GRANT USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA master, data TO " + role;
  std::string counter = pg_->Psql(
      "SELECT schemaname || '.' || quote_ident(sequencename) FROM pg_sequences WHERE schemaname = "
      "'master' AND "
      "sequencename LIKE 'm\\_unit\\_%' AND sequencename NOT LIKE '%velmori\\_rowid%'");
  counter.pop_back();
  // The session takes the role: what a URI naming it as its user gives.
  const std::string uri = pg_->uri() + "?options=-c%20role%3D" + role;
  const struct {
    std::string what;
    std::string revoke;
    std::string says;
  } cases[] = {
      {"rows of a table", "REVOKE INSERT, DELETE ON data.d_ddat FROM " + role,
       "Lacking:\n  data.D_DDAT: INSERT, DELETE\n"},
      {"a key's counter", "REVOKE UPDATE ON SEQUENCE " + counter + " FROM " + role,
       "\n  master.M_UNIT: USAGE and UPDATE of " + counter + "\n"},
      {"the schema", "REVOKE USAGE ON SCHEMA data FROM " + role, "\n  schema data: USAGE\n"},
      {"the stored queries", "REVOKE SELECT ON master.\"_querydefs\" FROM " + role,
       "\n  master._QueryDefs: SELECT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pg_->Psql(all_rights + "; " + c.revoke);
    EXPECT_EQ(RunArgs({"--client", uri, client_.string()}), 1);
    EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(client_));
  }
  pg_->Psql(all_rights);
  EXPECT_EQ(RunArgs({"--client", uri, client_.string()}), 0) << err_;
}

VELMORI_TEST_NEEDS(MkinstallMoveTest, kServer);
// A SQLite installation with rows in every table, Nulls and date-times
// among them.
class MkinstallMoveTest : public MkinstallServerTest {
 protected:
  void SetUp() override {
    MkinstallServerTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Run(old_), 0) << err_;
    const std::string ini = (old_ / "VELMORI.ini").string();
    ASSERT_TRUE(ProfileWriteString(ini, "printer", "Drv", "PDF/"));
    auto master = db::Database::Open((old_ / "LX_DataBase" / "Velmori.mdb").string());
    master->Execute(
        "INSERT INTO [M_TAG] ([TAG_ID], [TAG], [TAG名称], [有効桁], [最大値], [単位NO], [CALC]) "
        "VALUES (5, 'FI-101', '流量', '0.00', 250.5, 1, NULL), (9, 'TI-7', NULL, '0.0', NULL, "
        "NULL, 'T1+T2')");
    master->Execute("INSERT INTO [M_UNIT] ([名称]) VALUES ('m3/h')");
    // A tag deleted again: its key is never handed out anew.
    master->Execute("INSERT INTO [M_TAG] ([TAG_ID], [TAG]) VALUES (12, 'GONE')");
    master->Execute("DELETE FROM [M_TAG] WHERE [TAG_ID] = 12");
    master->Execute("INSERT INTO [パルステーブル] VALUES (5, '123.5', ?), (9, '7', NULL)",
                    {db::Value(MakeDateTime(2026, 12, 14, 10, 0, 0))});
    for (const std::string kind : {"日報", "月報", "年報"}) {
      master->Execute("INSERT INTO [" + kind + "情報] VALUES (1, 1, 5), (1, 2, 9)");
      master->Execute("INSERT INTO [" + kind + "ページタイトル] VALUES (1, 'Boiler'), (2, NULL)");
      master->Execute("INSERT INTO [" + kind + "出力ページ] VALUES (1)");
    }
    master->Close();
    auto data = db::Database::Open((old_ / "LX_DataBase" / "LXData.mdb").string());
    for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
      data->Execute(std::string("INSERT INTO [") + table +
                    "] ([TAG_ID], [DATE], [DATA_1], [DATA_2], [TOTAL]) VALUES (5, '2026/12/14', "
                    "'1.50', NULL, '1.50'), (9, '2026/12/14', NULL, '0.0', NULL)");
    }
    for (const char* table : {"D_5DAT", "D_30DAT"}) {
      for (int i = 0; i < 3; ++i) {
        data->Execute(std::string("INSERT INTO [") + table + "] VALUES (?, ?, ?)",
                      {db::Value(5), db::Value(MakeDateTime(2026, 12, 14, 10, 5 * i, 0)),
                       i == 1 ? db::Value() : db::Value(2.25 * i)});
      }
    }
    data->Close();
  }

  const fs::path old_ = root_ / "old";
  const fs::path new_ = root_ / "new";
};

TEST_F(MkinstallMoveTest, MovesEveryRowOntoTheServer) {
  ASSERT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 0) << err_;
  for (const char* table : {"M_TAG", "D_5DAT", "パルステーブル"}) {
    EXPECT_NE(out_.find(std::string("copied ") + (table[0] == 'D' ? "3" : "2") + " rows of " +
                        table + "\n"),
              std::string::npos)
        << out_;
  }
  // The old configuration, its databases now the server's.
  const std::string ini = (new_ / "VELMORI.ini").string();
  EXPECT_EQ(ProfileGetString(ini, "DB", "Name", "?"), pg_->uri());
  EXPECT_EQ(ProfileGetString(ini, "printer", "Drv", "?"), "PDF/");
  EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const std::pair<const char*, std::vector<std::string>> databases[] = {
      {"Velmori.mdb", MasterTableNames()}, {"LXData.mdb", DataTableNames()}};
  for (const auto& [file_name, tables] : databases) {
    auto file = db::Database::Open((old_ / "LX_DataBase" / file_name).string());
    auto server = db::Database::OpenServer(
        pg_->uri(), file_name == std::string("Velmori.mdb") ? kMasterSchema : kDataSchema);
    std::vector<std::string> all = tables;
    if (file_name != std::string("Velmori.mdb")) {
      for (const std::string& t : IntervalTableNames()) all.push_back(t);
    }
    for (const std::string& t : all) {
      SCOPED_TRACE(t);
      const std::vector<std::string> rows = TypedRows(*file, t);
      EXPECT_FALSE(rows.empty());
      EXPECT_EQ(TypedRows(*server, t), rows);
    }
    server->Close();
    file->Close();
  }
  // A tag added after the move takes the key after every one handed out
  // before it.
  auto master = db::Database::OpenServer(pg_->uri(), kMasterSchema);
  master->Execute("INSERT INTO [M_TAG] ([TAG]) VALUES ('NEW')");
  auto added = master->OpenRecordset("SELECT [TAG_ID] FROM [M_TAG] WHERE [TAG] = 'NEW'",
                                     db::RecordsetType::kSnapshot);
  EXPECT_EQ(added->Field(0), db::Value(13));
  added->Close();
  master->Close();
}

// An old installation whose [DB] Name is libpq's keyword=value text has no
// databases to move; the text, which may hold a password, is never shown.
TEST_F(MkinstallMoveTest, AnOldDatabaseNamedByAConnectionTextIsRefusedUnshown) {
  ASSERT_TRUE(ProfileWriteString((old_ / "VELMORI.ini").string(), "DB", "Name",
                                 "host=old-db user=velmori password=s3cret"));
  const std::string before = ServerContents();
  EXPECT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 1);
  EXPECT_NE(err_.find("connection text"), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("s3cret"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("old-db"), std::string::npos) << err_;
  EXPECT_EQ(ServerContents(), before);
  EXPECT_FALSE(fs::exists(new_));
}

TEST_F(MkinstallMoveTest, AFailurePartWayLeavesTheServerAndTheFolderAsTheyWere) {
  // A table the layout does not have, after the master's rows were copied:
  // refused before a row of its file is.
  auto data = db::Database::Open((old_ / "LX_DataBase" / "LXData.mdb").string());
  data->Execute("CREATE TABLE [ZZ_EXTRA] ([A] INTEGER)");
  data->Execute("INSERT INTO [ZZ_EXTRA] VALUES (1)");
  data->Close();
  const std::string before = ServerContents();
  EXPECT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 1);
  EXPECT_NE(err_.find("ZZ_EXTRA"), std::string::npos) << err_;
  EXPECT_NE(out_.find("copied 2 rows of M_TAG"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("rows of D_5DAT"), std::string::npos) << out_;
  EXPECT_EQ(ServerContents(), before);
  EXPECT_FALSE(fs::exists(new_)) << out_;
}

// A column's name is never part of a statement: one that reads as SQL is a
// column the layout does not have, and the server runs none of it.
TEST_F(MkinstallMoveTest, AColumnNamedLikeSqlIsRefusedAndRunsNothing) {
  const std::string hostile =
      "Title]) SELECT ?, current_user || ' on ' || version() || left(?, 0) --";
  auto master = db::Database::Open((old_ / "LX_DataBase" / "Velmori.mdb").string());
  // One row, which the statement that name would make adds one of too.
  master->Execute("DELETE FROM [日報ページタイトル] WHERE [PAGE] = 2");
  master->Execute("ALTER TABLE [日報ページタイトル] RENAME COLUMN [Title] TO " +
                  db::QuoteName(hostile));
  master->Close();
  const std::string before = ServerContents();
  EXPECT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 1);
  EXPECT_NE(err_.find(hostile), std::string::npos) << err_;
  EXPECT_NE(err_.find("日報ページタイトル"), std::string::npos) << err_;
  EXPECT_EQ(ServerContents(), before);
  EXPECT_FALSE(fs::exists(new_)) << out_;
}

// A stored query's text is SQL the programs run: the server keeps the
// layout's own, whatever the moved file holds under the same name or another.
TEST_F(MkinstallMoveTest, TheFilesStoredQueriesStayBehind) {
  const std::string page_query = "日報情報ページ単位抽出";
  std::string layout_sql;
  {
    auto layout = db::Database::Create((root_ / "layout.mdb").string());
    CreateMasterSchema(*layout);
    layout_sql = layout->GetQueryDef(page_query).sql();
    layout->Close();
  }
  auto master = db::Database::Open((old_ / "LX_DataBase" / "Velmori.mdb").string());
  // Written past the layer, which would not store a query SQLite cannot run.
  master->Execute(
      "UPDATE [_QueryDefs] SET [SQL] = ? WHERE [Name] = ?",
      {db::Value("SELECT version() AS [TAG_ID] WHERE [Set_Date] = 1"), db::Value(page_query)});
  master->Execute(
      "INSERT INTO [_QueryDefs] ([Name], [SQL], [Parameters]) VALUES ('Planted', "
      "'SELECT 1', '')");
  master->Close();
  ASSERT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 0) << err_;
  auto server = db::Database::OpenServer(pg_->uri(), kMasterSchema);
  EXPECT_EQ(server->GetQueryDef(page_query).sql(), layout_sql);
  const std::vector<std::string> names = server->QueryDefNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Planted"), 0);
  server->Close();
}

// A data database from before the table converter has no interval tables:
// it moves, and the server's stay empty.
TEST_F(MkinstallMoveTest, ADataDatabaseWithoutTheIntervalTablesMoves) {
  auto data = db::Database::Open((old_ / "LX_DataBase" / "LXData.mdb").string());
  for (const std::string& table : IntervalTableNames()) data->DeleteTable(table);
  data->Close();
  ASSERT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 0) << err_;
  EXPECT_NE(out_.find("copied 2 rows of D_DDAT"), std::string::npos) << out_;
  auto server = db::Database::OpenServer(pg_->uri(), kDataSchema);
  for (const std::string& table : IntervalTableNames()) {
    EXPECT_TRUE(TypedRows(*server, table).empty()) << table;
  }
  server->Close();
}

// What the plant keeps beside its databases comes along: the link
// workbook its configuration names and its work copy, the engine's
// programs, and its raw folder, which the engine goes on writing.
TEST_F(MkinstallMoveTest, BringsTheWorkbookTheEngineAndTheRawFolder) {
  ASSERT_TRUE(
      ProfileWriteString((old_ / "VELMORI.ini").string(), "EXCEL", "FileName", "Plant.xls"));
  // Each copy takes the installation's mode for its kind, never its
  // original's: a set-user-id engine does not run as its owner in the new
  // folder, and a file others could write is the owner's alone there.
  const struct {
    const char* name;
    mode_t mode;
    mode_t copied;
  } files[] = {{"LX_Format/Plant.xls", 0600, 0600},
               {"LX_Format/workPlant.xls", 0666, 0600},
               {"LxEnd", 04755, 0700}};
  for (const auto& f : files) {
    std::ofstream(old_ / f.name) << f.name;
    ASSERT_EQ(chmod((old_ / f.name).c_str(), f.mode), 0);
  }
  fs::create_symlink("standin-engine", old_ / "LXEngine");
  // The raw folder on a disk of its own, through a link.
  const fs::path disk = root_ / "disk" / "raw";
  fs::create_directories(disk);
  fs::remove(old_ / "LX_RawData");
  fs::create_directory_symlink(disk, old_ / "LX_RawData");
  std::ofstream(disk / "20261214.dat") << "minutes";

  ASSERT_EQ(
      UnderUmask(
          0,
          [&] {
            return RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()});
          }),
      0)
      << err_;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Read(new_ / f.name), f.name);
    EXPECT_EQ(ModeOf(new_ / f.name), f.copied);
  }
  ExpectInstallationModes(new_);
  // The stand-in is one of the programs: the link names the folder's own.
  EXPECT_EQ(fs::read_symlink(new_ / "LXEngine"), "standin-engine");
  EXPECT_TRUE(fs::is_regular_file(new_ / "LXEngine"));
  // One raw folder: the new installation's link leads to it straight.
  EXPECT_EQ(fs::read_symlink(new_ / "LX_RawData"), fs::canonical(disk));
  EXPECT_EQ(Read(new_ / "LX_RawData" / "20261214.dat"), "minutes");
}

// A workbook name that leads out of OLD's LX_Format would have its copy
// written out of the new installation, and read there by its programs:
// refused before anything is made.
TEST_F(MkinstallMoveTest, AWorkbookNameThatLeavesLxFormatIsRefused) {
  fs::create_directories(root_ / "outside");
  std::ofstream(root_ / "outside" / "evil") << "evil";
  const fs::path deep = root_ / "deep" / "new";
  for (const std::string name : {"../../outside/evil", "x/../../../outside/evil"}) {
    SCOPED_TRACE(name);
    fs::create_directories(old_ / "LX_Format" / "x");
    ASSERT_TRUE(ProfileWriteString((old_ / "VELMORI.ini").string(), "EXCEL", "FileName", name));
    const std::string before = ServerContents();
    EXPECT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), deep.string()}), 1);
    EXPECT_NE(err_.find("outside its LX_Format"), std::string::npos) << err_;
    EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(root_ / "deep"));
    EXPECT_EQ(ServerContents(), before);
  }
}

// A raw folder another account could swap is not linked to; nothing is
// made.
TEST_F(MkinstallMoveTest, RefusesARawFolderItCannotLinkToSafely) {
  const struct {
    std::string what;
    std::function<void()> make;
    std::vector<std::string> says;
  } cases[] = {
      {"an old folder others may write",
       [&] { fs::permissions(old_, fs::perms::all); },
       {old_.string() + " may be changed by another account", "mode 0777"}},
      {"no raw folder",
       [&] {
         fs::permissions(old_, fs::perms(0755));
         fs::remove(old_ / "LX_RawData");
       },
       {(old_ / "LX_RawData").string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::string before = ServerContents();
    EXPECT_EQ(RunArgs({"--database", pg_->uri(), "--from", old_.string(), new_.string()}), 1);
    for (const std::string& says : c.says) EXPECT_NE(err_.find(says), std::string::npos) << err_;
    EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(new_));
    EXPECT_EQ(ServerContents(), before);
  }
}

}  // namespace
}  // namespace velmori
