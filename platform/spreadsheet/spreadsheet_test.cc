// The spreadsheet layer against the real headless office. Starting the
// office takes seconds, so each test does much with one start.

#include "platform/spreadsheet/spreadsheet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/processes.h"
#include "testsupport/temp_install.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::ExpectFailureFrom;

// Processes whose command line mentions `marker`: the office keeps its
// profile beneath the program folder, so a folder of our own finds ours.
std::vector<pid_t> ProcessesMentioning(const std::string& marker) {
  std::vector<pid_t> pids;
  for (const test::RunningProcess& p : test::ProcessesMentioning(marker)) pids.push_back(p.pid);
  return pids;
}

std::string Magic(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char bytes[4] = {};
  in.read(bytes, 4);
  return std::string(bytes, 4);
}

VELMORI_TEST_NEEDS(SpreadsheetTest, kOffice);
class SpreadsheetTest : public ::testing::Test {
 protected:
  ~SpreadsheetTest() override { ShutDownOffice(); }

  // The link workbook of the tests: two named inputs, a result computed
  // from them, a text, an error and an empty cell.
  fs::path MakeTemplate(const std::string& file) {
    Workbook book = Workbook::Create();
    Worksheet sheet = book.FirstSheet();
    sheet.Rename("Ledrix");
    book.DefineName("Flow_in", sheet, "B2");
    book.DefineName("Heat_in", sheet, "B3");
    book.DefineName("Result_out", sheet, "C2");
    book.DefineName("Word_out", sheet, "C3");
    book.DefineName("Error_out", sheet, "C4");
    book.DefineName("Empty_out", sheet, "C5");
    book.DefineName("Pair_out", sheet, "D2:D3");
    sheet.SetNumber("Flow_in", 1);
    sheet.SetNumber("Heat_in", 2);
    sheet.SetFormula("Result_out", "=Flow_in*2+Heat_in");
    sheet.SetText("Word_out", "stopped");
    sheet.SetFormula("Error_out", "=1/0");
    const fs::path path = folder_ / file;
    book.SaveAs(path);
    return path;
  }

  test::TempInstall install_{"velmori-sheet"};
  const fs::path folder_ = install_.folder();
};

// A process standing for an office whose program died: it carries the
// profile argument of a dead program's office.
pid_t StartOrphanedOffice(const fs::path& profile, int* stdin_writer) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string argument = "-env:UserInstallation=file://" + profile.string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    execl("/bin/bash", "bash", "-c", "read -t 600 line", argument.c_str(), nullptr);
    _exit(127);
  }
  close(fds[0]);
  *stdin_writer = fds[1];
  // Only once it runs bash does it carry the argument.
  test::WaitUntil([&] {
    const std::vector<pid_t> found = ProcessesMentioning(argument);
    return std::find(found.begin(), found.end(), pid) != found.end();
  });
  return pid;
}

// This program's n-th profile beneath the test's run folder.
fs::path Profile(const fs::path& folder, int n) {
  return folder / "run" /
         ("office-" + fs::read_symlink("/proc/self/exe").filename().string() + "-" +
          std::to_string(n));
}

bool Exists(const fs::path& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

constexpr uid_t kNobody = 65534;

// A socket bound at `path` by a child process running as `owner` under no
// umask, so open to all, that tells the connections made to it: by this
// test process, or by any other.
class PlantedSocket {
 public:
  PlantedSocket(const fs::path& path, uid_t owner) : path_(path) {
    int ready[2], reached[2];
    if (pipe(ready) != 0 || pipe2(reached, O_NONBLOCK) != 0) return;
    const pid_t us = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      // Nothing of the test's stays open here: a lifeline of the office's
      // keeper would keep the office alive.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1] && fd != reached[1]) close(fd);
      }
      close_range(1024, ~0U, 0);
      if (owner != geteuid() && (setgid(owner) != 0 || setuid(owner) != 0)) _exit(1);
      umask(0);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         listen(fd, 8) == 0;
      if (write(ready[1], bound ? "B" : "F", 1) != 1 || !bound) _exit(1);
      for (;;) {
        const int connection = accept(fd, nullptr, nullptr);
        if (connection < 0) continue;
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool by_us =
            getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == us;
        (void)!write(reached[1], by_us ? "C" : "O", 1);
        close(connection);
      }
    }
    pid_ = pid;
    close(ready[1]);
    close(reached[1]);
    char answer = 0;
    bound_ = read(ready[0], &answer, 1) == 1 && answer == 'B';
    close(ready[0]);
    reached_ = reached[0];
  }
  ~PlantedSocket() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reached_ >= 0) close(reached_);
    if (bound_) unlink(path_.c_str());
  }
  PlantedSocket(const PlantedSocket&) = delete;
  PlantedSocket& operator=(const PlantedSocket&) = delete;

  bool bound() const { return bound_; }
  bool ReachedByUs() {
    Look();
    return told_.find('C') != std::string::npos;
  }
  bool ReachedByAnyone() {
    Look();
    return !told_.empty();
  }

 private:
  void Look() {
    char c;
    while (read(reached_, &c, 1) == 1) told_ += c;
  }

  fs::path path_;
  pid_t pid_ = -1;
  int reached_ = -1;
  bool bound_ = false;
  std::string told_;
};

// A socket file at `path` that nothing listens on, as an office that was
// killed leaves behind.
void LeaveSocket(const fs::path& path, uid_t owner) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
  if (owner != geteuid()) {
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
  }
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(SpreadsheetTest, WorkbookIsWrittenComputedSavedAndReadBack) {
  const std::size_t starts = OfficeStartCount();
  // An office that a killed program left running on the profile is ended
  // by the next start, which takes the profile over.
  const fs::path stale = Profile(folder_, 1);
  fs::create_directories(stale);
  int writer = -1;
  const pid_t orphan = StartOrphanedOffice(stale, &writer);
  ASSERT_GT(orphan, 0);
  const fs::path link = MakeTemplate("Format.xls");
  EXPECT_EQ(Magic(link), "\xD0\xCF\x11\xE0");  // the binary Excel format
  // Killed before the new office started, so it has ended by now.
  int status = 0;
  if (waitpid(orphan, &status, WNOHANG) != orphan) {
    ADD_FAILURE() << "the orphaned office still runs";
    kill(orphan, SIGKILL);
    waitpid(orphan, &status, 0);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  close(writer);
  EXPECT_EQ(OfficeProfileFolder(), stale);

  // A lock file left by an office that was killed does not keep the
  // workbook from being opened, and no office of ours makes one.
  std::ofstream(folder_ / ".~lock.Format.xls#")
      << "LibreOffice,root,host,14.12.2026 15:00,file:///root/.config/libreoffice/4;";
  const fs::path work = folder_ / "workFormat.xls";
  {
    Workbook book = Workbook::Open(link);
    EXPECT_FALSE(fs::exists(folder_ / ".~lock.workFormat.xls#"));
    Worksheet sheet = book.Sheet("ledrix");  // any case, as Excel
    EXPECT_EQ(sheet.Name(), "Ledrix");
    sheet.SetNumber("Flow_in", 12.5);
    sheet.SetNumber("heat_in", 0.25);
    book.Recalculate();
    book.SaveAs(work);
    book.Close();
    book.Close();  // a second close does nothing
  }
  EXPECT_EQ(Magic(work), "\xD0\xCF\x11\xE0");

  Workbook copy = Workbook::Open(work);
  Worksheet sheet = copy.Sheet("Ledrix");
  EXPECT_FALSE(fs::exists(folder_ / ".~lock.workFormat.xls#"));
  const CellValue result = sheet.Read("Result_out");
  EXPECT_EQ(result.kind, CellValue::Kind::kNumber);
  EXPECT_DOUBLE_EQ(result.number, 25.25);
  const CellValue by_address = sheet.Read("B2");
  EXPECT_DOUBLE_EQ(by_address.number, 12.5);
  const CellValue word = sheet.Read("Word_out");
  EXPECT_EQ(word.kind, CellValue::Kind::kText);
  EXPECT_EQ(word.text, "stopped");
  EXPECT_EQ(sheet.Read("Error_out").kind, CellValue::Kind::kError);
  EXPECT_EQ(sheet.Read("Empty_out").kind, CellValue::Kind::kEmpty);

  // The template itself is untouched.
  Workbook original = Workbook::Open(link);
  EXPECT_DOUBLE_EQ(original.Sheet("Ledrix").Read("Result_out").number, 4);
  original.Close();

  ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined,
                    [&] { sheet.Read("Missing_name"); }, {"Missing_name", "Ledrix", work.string()});
  ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined, [&] { sheet.SetNumber("", 1); },
                    {work.string()});
  ExpectFailureFrom(kSpreadsheetSource, err::kTypeMismatch, [&] { sheet.Read("Pair_out"); },
                    {"Pair_out"});
  ExpectFailureFrom(kSpreadsheetSource, err::kSubscriptOutOfRange, [&] { copy.Sheet("Sheet9"); },
                    {"Sheet9", work.string()});
  ExpectFailureFrom(kSpreadsheetSource, err::kFileNotFound,
                    [&] { Workbook::Open(folder_ / "none.xls"); },
                    {(folder_ / "none.xls").string()});
  // The office reads a text file as a sheet of text: no sheet "Ledrix".
  std::ofstream(folder_ / "garbage.xls") << "not a workbook";
  ExpectFailureFrom(kSpreadsheetSource, err::kSubscriptOutOfRange,
                    [&] { Workbook::Open(folder_ / "garbage.xls").Sheet("Ledrix"); },
                    {(folder_ / "garbage.xls").string()});
  copy.Close();
  ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined, [&] { sheet.Read("Result_out"); },
                    {"closed"});

  EXPECT_EQ(OfficeStartCount(), starts + 1);
}

TEST_F(SpreadsheetTest, OtherFormatsAreKeptAndTheOfficeEndsWithNothingLeft) {
  const std::size_t starts = OfficeStartCount();
  for (const std::string file : {"Format.xlsx", "Format.ods"}) {
    SCOPED_TRACE(file);
    const fs::path link = MakeTemplate(file);
    const fs::path work = folder_ / ("work" + file);
    Workbook book = Workbook::Open(link);
    book.Sheet("Ledrix").SetNumber("Flow_in", 3);
    book.Recalculate();
    book.SaveAs(work);
    book.Close();
    EXPECT_EQ(Magic(work), "PK\x03\x04");  // both are zip packages
    EXPECT_DOUBLE_EQ(Workbook::Open(work).Sheet("Ledrix").Read("Result_out").number, 8);
  }
  EXPECT_TRUE(OfficeRunning());
  EXPECT_FALSE(ProcessesMentioning(folder_.string()).empty());

  Workbook open = Workbook::Open(folder_ / "Format.ods");
  Worksheet sheet = open.Sheet("Ledrix");
  ShutDownOffice();
  EXPECT_FALSE(OfficeRunning());
  EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
  // What was open went with the office; the next workbook starts a new one.
  ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined, [&] { sheet.Read("Result_out"); },
                    {"office"});
  EXPECT_DOUBLE_EQ(
      Workbook::Open(folder_ / "workFormat.ods").Sheet("Ledrix").Read("Result_out").number, 8);
  EXPECT_EQ(OfficeStartCount(), starts + 2);

  // An office that dies under an open workbook: a failure, not the end of
  // the program, and the next workbook brings a new office.
  Workbook doomed = Workbook::Open(folder_ / "workFormat.ods");
  Worksheet doomed_sheet = doomed.Sheet("Ledrix");
  for (pid_t pid : ProcessesMentioning(folder_.string())) kill(pid, SIGKILL);
  for (int i = 0; i < 3; ++i) {
    ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined,
                      [&] { doomed_sheet.Read("Result_out"); }, {"office"});
  }
  EXPECT_DOUBLE_EQ(
      Workbook::Open(folder_ / "workFormat.ods").Sheet("Ledrix").Read("Result_out").number, 8);
  EXPECT_EQ(OfficeStartCount(), starts + 3);
  ShutDownOffice();
  EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
  // The profile stays for the next start.
  EXPECT_TRUE(fs::exists(Profile(folder_, 1) / "user"));
}

// The connection to an office can break while its processes are still on
// their way out, as a killed office on a loaded machine is: the office is
// gone all the same, said so, and the next workbook brings a new one. Its
// starter is held stopped here, so it cannot end before the checks.
TEST_F(SpreadsheetTest, AnOfficeWhoseConnectionBrokeIsGoneWhileItsProcessesStillRun) {
  MakeTemplate("Format.ods");
  const std::size_t starts = OfficeStartCount();
  Workbook doomed = Workbook::Open(folder_ / "Format.ods");
  Worksheet sheet = doomed.Sheet("Ledrix");
  std::vector<pid_t> workers;
  for (const test::RunningProcess& p : test::ProcessesMentioning(folder_.string())) {
    if (p.name == "soffice.bin") {
      workers.push_back(p.pid);
    } else {
      kill(p.pid, SIGSTOP);
    }
  }
  ASSERT_FALSE(workers.empty());
  for (pid_t pid : workers) kill(pid, SIGKILL);
  for (int i = 0; i < 2; ++i) {
    ExpectFailureFrom(kSpreadsheetSource, err::kApplicationDefined,
                      [&] { sheet.Read("Result_out"); }, {"office"});
  }
  EXPECT_DOUBLE_EQ(Workbook::Open(folder_ / "Format.ods").Sheet("Ledrix").Read("Result_out").number,
                   4);
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  ShutDownOffice();
  EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
}

// The profile's lock file is like every lock beneath the run folder: the
// owner's alone whatever the umask, and a link planted in its place is
// refused, not followed.
TEST_F(SpreadsheetTest, TheProfileLockIsTheOwnersAloneAndNoLinkIsFollowed) {
  const mode_t old_umask = umask(0);
  MakeTemplate("Format.ods");
  umask(old_umask);
  ShutDownOffice();
  struct stat st {};
  ASSERT_EQ(lstat((Profile(folder_, 1).string() + ".lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  test::TempInstall other{"velmori-sheet"};
  fs::create_directories(other.Path("run"));
  const fs::path lock = Profile(other.folder(), 1).string() + ".lock";
  fs::create_symlink(other.Path("elsewhere"), lock);
  other.Write("Format.ods", install_.Read("Format.ods"));
  ExpectFailureFrom(kSpreadsheetSource, err::kPathFileAccess,
                    [&] { Workbook::Open(other.Path("Format.ods")); },
                    {lock.string(), "symbolic link"});
  EXPECT_FALSE(fs::exists(other.Path("elsewhere")));
  EXPECT_FALSE(OfficeRunning());
}

// An office started ahead is the one the first workbook uses; one that no
// workbook needed is ended like any other.
TEST_F(SpreadsheetTest, AnOfficeStartedAheadIsUsedOrEnded) {
  const std::size_t starts = OfficeStartCount();
  PrepareOffice();
  PrepareOffice();  // one is enough
  EXPECT_TRUE(OfficeRunning());
  MakeTemplate("Format.ods");
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  ShutDownOffice();

  PrepareOffice();
  EXPECT_TRUE(OfficeRunning());
  ShutDownOffice();
  EXPECT_FALSE(OfficeRunning());
  EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
  EXPECT_EQ(OfficeStartCount(), starts + 2);
}

// An office told to end in the background is gone before the next one
// starts on the same profile, which would otherwise hand its work to the
// ending one.
TEST_F(SpreadsheetTest, AnOfficeEndingInTheBackgroundMakesWayForTheNext) {
  MakeTemplate("Format.ods");
  EndOfficeInBackground();
  EXPECT_FALSE(OfficeRunning());
  const std::size_t starts = OfficeStartCount();
  EXPECT_DOUBLE_EQ(Workbook::Open(folder_ / "Format.ods").Sheet("Ledrix").Read("Result_out").number,
                   4);
  EXPECT_EQ(OfficeStartCount(), starts + 1);
  EndOfficeInBackground();
  ShutDownOffice();  // also waits for one ending in the background
  EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
}

// The office runs its graphics self-tests (over a second) at every start
// on a profile that has not recorded its version; a kept profile must
// record it, or every run pays for them again.
TEST_F(SpreadsheetTest, AKeptProfileStartsWithoutTheSelfTests) {
  MakeTemplate("Format.ods");
  ShutDownOffice();
  const fs::path log = OfficeProfileFolder() / "user" / "GraphicsRenderTests.log";
  if (!fs::exists(log)) GTEST_SKIP() << "this office keeps no self-test log";
  const auto first = fs::last_write_time(log);
  MakeTemplate("Format.ods");
  ShutDownOffice();
  EXPECT_EQ(fs::last_write_time(log), first);
}

// A program's office keeps its profile from one run to the next; a second
// program of the same name running meanwhile takes a profile of its own,
// and a profile the office cannot start on is made anew.
TEST_F(SpreadsheetTest, ProfilesAreKeptNeverSharedAndMadeAnewWhenDamaged) {
  MakeTemplate("Format.ods");
  ShutDownOffice();
  const fs::path first = OfficeProfileFolder();
  EXPECT_EQ(first, Profile(folder_, 1));
  EXPECT_TRUE(fs::exists(first / "user"));

  // Another process of this name holds the first profile: the office, in a
  // folder seen anew, takes the second.
  test::TempInstall other{"velmori-sheet"};
  fs::create_directories(other.Path("run"));
  const int held = open((Profile(other.folder(), 1).string() + ".lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  // A second profile that a killed office left unusable: its settings'
  // folder no folder at all.
  fs::create_directories(Profile(other.folder(), 2));
  std::ofstream(Profile(other.folder(), 2) / "user") << "damaged";
  const std::size_t starts = OfficeStartCount();
  other.Write("Format.ods", install_.Read("Format.ods"));
  EXPECT_DOUBLE_EQ(
      Workbook::Open(other.Path("Format.ods")).Sheet("Ledrix").Read("Result_out").number, 4);
  EXPECT_EQ(OfficeProfileFolder(), Profile(other.folder(), 2));
  EXPECT_TRUE(fs::is_directory(Profile(other.folder(), 2) / "user"));
  EXPECT_EQ(OfficeStartCount(), starts + 2);  // the failed start and the good one
  ShutDownOffice();
  close(held);
}

// The office's sockets let no other account in whatever the umask, and go
// with the office, also with one that was killed; a new file it saves gets
// the program's mode, owner-only whatever the umask. Sockets that offices of ended programs
// left behind go at the next start; those of running programs, of other
// accounts and any that answer stay.
TEST_F(SpreadsheetTest, TheOfficesSocketsAreTheOwnersAloneAndGoWithTheOffice) {
  const mode_t old_umask = umask(0);
  MakeTemplate("Format.ods");
  umask(old_umask);
  struct stat st {};
  ASSERT_EQ(stat((folder_ / "Format.ods").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::vector<fs::path> first = OfficeSockets();
  EXPECT_EQ(first.size(), 2u);
  for (const fs::path& socket : first) {
    SCOPED_TRACE(socket);
    ASSERT_EQ(lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  ShutDownOffice();
  for (const fs::path& socket : first) EXPECT_FALSE(Exists(socket)) << socket;

  ASSERT_FALSE(first.empty());
  const fs::path folder = first.front().parent_path();
  const std::string ours = "OSL_PIPE_" + std::to_string(geteuid()) + "_velmori_office_";
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getpid());
  const std::string tail = "_0123456789abcdef0123456789abcdef";
  const struct {
    std::string name;
    uid_t owner;
    bool answers;
    bool stays;
  } left[] = {
      {ours + ended + tail, geteuid(), false, false},
      {ours + ended + "_1", geteuid(), false, false},  // as older programs named it
      {ours + running + tail, geteuid(), false, true},
      {ours + ended + "_2", geteuid(), true, true},
      {ours + ended + "_3", kNobody, false, true},
  };
  std::vector<std::unique_ptr<PlantedSocket>> answering;
  for (const auto& l : left) {
    if (l.owner != geteuid() && geteuid() != 0) continue;
    if (l.answers) {
      answering.push_back(std::make_unique<PlantedSocket>(folder / l.name, l.owner));
      ASSERT_TRUE(answering.back()->bound());
    } else {
      LeaveSocket(folder / l.name, l.owner);
    }
  }
  Workbook book = Workbook::Open(folder_ / "Format.ods");
  for (const auto& l : left) {
    if (l.owner != geteuid() && geteuid() != 0) continue;
    EXPECT_EQ(Exists(folder / l.name), l.stays) << l.name;
    if (l.stays && !l.answers) unlink((folder / l.name).c_str());
  }

  const std::vector<fs::path> second = OfficeSockets();
  for (const fs::path& socket : second) EXPECT_TRUE(Exists(socket)) << socket;
  for (pid_t pid : ProcessesMentioning(folder_.string())) kill(pid, SIGKILL);
  ShutDownOffice();
  for (const fs::path& socket : second) EXPECT_FALSE(Exists(socket)) << socket;
}

// A socket that someone else put where the office's connection will be,
// before the office could make it, is never trusted: the open fails and
// names it, nothing of ours reaches it, no office is left, and the profile
// is kept.
TEST_F(SpreadsheetTest, ASocketPlantedWhereTheConnectionWillBeIsNeverTrusted) {
  MakeTemplate("Format.ods");
  ShutDownOffice();
  std::ofstream(Profile(folder_, 1) / "kept") << "kept";
  struct Case {
    const char* what;
    uid_t owner;
  };
  std::vector<Case> cases = {{"this account's, open to all", geteuid()}};
  if (geteuid() == 0) cases.push_back({"another account's", kNobody});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<PlantedSocket> impostor;
    fs::path connection;
    // The office takes a while to make its socket; should it still come
    // first, it is started anew.
    for (int attempt = 0; attempt < 5 && !(impostor && impostor->bound()); ++attempt) {
      impostor.reset();
      ShutDownOffice();
      PrepareOffice();
      ASSERT_FALSE(OfficeSockets().empty());
      connection = OfficeSockets().front();
      impostor.emplace(connection, c.owner);
    }
    ASSERT_TRUE(impostor->bound());
    ExpectFailureFrom(kSpreadsheetSource, err::kPermissionDenied,
                      [&] { Workbook::Open(folder_ / "Format.ods"); }, {connection.string()});
    EXPECT_FALSE(impostor->ReachedByUs());
    EXPECT_FALSE(OfficeRunning());
    EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
  }
  EXPECT_DOUBLE_EQ(Workbook::Open(folder_ / "Format.ods").Sheet("Ledrix").Read("Result_out").number,
                   4);
  EXPECT_TRUE(fs::exists(Profile(folder_, 1) / "kept"));
}

// Another account listening first at the socket through which a second
// office on the profile hands its work on, a name known in advance: the
// office would send it its command line and quit. It is refused before the
// office starts, naming it, and nothing reaches it.
TEST_F(SpreadsheetTest, AnotherAccountsInstanceSocketIsRefusedBeforeTheOfficeStarts) {
  if (geteuid() != 0) GTEST_SKIP() << "a second account needs the superuser";
  MakeTemplate("Format.ods");
  const std::vector<fs::path> sockets = OfficeSockets();
  ASSERT_EQ(sockets.size(), 2u);
  const fs::path instance = sockets[1];
  ShutDownOffice();
  ASSERT_FALSE(Exists(instance));
  {
    PlantedSocket impostor(instance, kNobody);
    ASSERT_TRUE(impostor.bound());
    ExpectFailureFrom(kSpreadsheetSource, err::kPermissionDenied,
                      [&] { Workbook::Open(folder_ / "Format.ods"); },
                      {"single-instance socket", instance.string(), "another account"});
    EXPECT_FALSE(OfficeRunning());
    EXPECT_TRUE(ProcessesMentioning(folder_.string()).empty());
    EXPECT_FALSE(impostor.ReachedByAnyone());
  }
  EXPECT_DOUBLE_EQ(Workbook::Open(folder_ / "Format.ods").Sheet("Ledrix").Read("Result_out").number,
                   4);
}

}  // namespace
}  // namespace velmori
