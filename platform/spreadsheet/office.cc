#include "platform/spreadsheet/office.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/string.hxx>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/owner_only.h"
#include "platform/files/whole_file.h"
#include "platform/process/program_folder.h"
#include "platform/process/spawn.h"
#include "platform/spreadsheet/office_sockets.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace velmori::office {
namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// Setting up a fresh profile takes the office about ten seconds of a
// processor, and a busy machine gives it a small share of one: two
// minutes were seen to run out with several offices starting at once. The
// limit is only for an office that never answers, and an hourly run that
// waits for it still ends within its hour.
constexpr std::chrono::seconds kStartTimeout{600};
constexpr std::chrono::seconds kEndTimeout{60};
// How often a start looks whether the office answers and an end whether
// it has gone: short next to the quarter second an office takes to come
// up, so a run waits for it no longer than needed.
constexpr std::chrono::milliseconds kPoll{10};
constexpr const char* kProfilePrefix = "office-";
// Profiles of one program's name that can be in use at once, one per
// running copy; beyond that a start fails.
constexpr int kMaxProfiles = 16;

// The office's program; a test names a missing one.
std::string& OfficeProgram() {
  static std::string* program = new std::string(VELMORI_OFFICE_PROGRAM_DIR "/soffice");
  return *program;
}

// What the office and the libraries it loads would otherwise keep for the
// account, or for every account, is kept in the profile: a home of its own
// (the caches of fontconfig and dconf among it), and the extensions'
// shared cache. An office run as root would make the system's copies with
// the office's umask, root's alone, and every office of another account
// then aborts on the shared cache it cannot read.
constexpr const char* kProfileHome = "home";
constexpr const char* kProfileSharedExtensions = "shared-extensions";
constexpr const char* kProfileFontConfig = "fonts.conf";
// The system's font settings, with the profile's cache folder first, where
// fontconfig writes: the system's cache folder comes after, only read.
constexpr std::string_view kFontConfig =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<fontconfig>\n"
    "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n"
    "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
    "</fontconfig>\n";

struct State {
  // The office's keeper (see KeepOffice), leader of its process group, and
  // the write end of its lifeline, which only this process holds.
  pid_t pid = -1;
  int lifeline = -1;
  // This program's profile, kept from one start to the next and from run
  // to run; the lock on its lock file is held as long as the process lives.
  std::filesystem::path profile;
  int profile_lock = -1;
  bool profile_was_there = false;  // when the office was launched on it
  // The launched office's connection and the sockets it listens on.
  std::string connection_name;
  std::filesystem::path connection;
  std::filesystem::path instance;
  // The connection's socket was not this account's alone.
  bool connection_refused = false;
  Reference<css::uno::XComponentContext> context;
  Reference<css::frame::XDesktop2> desktop;
  uint64_t generation = 0;
  std::size_t starts = 0;
  bool exit_hook = false;
  // An office told to end that the program has not yet seen gone. At most
  // one: a start awaits it before there is another office to end.
  pid_t ending = -1;
  int ending_lifeline = -1;
};

// Never destroyed: the exit hook may still need it while static objects
// of the program are being torn down.
State& TheState() {
  static State* state = new State;
  return *state;
}

Reference<css::uno::XComponentContext> MakeLocalContext() {
  // The runtime's own ini names only the base types; the office's types
  // (desktop, sheets) are needed too, or the bridge cannot map the
  // office's objects.
  rtl::Bootstrap::set("URE_MORE_TYPES",
                      FromUtf8("<" + ToUtf8(FileUrl(VELMORI_OFFICE_PROGRAM_DIR)) + "/types>*"));
  return cppu::defaultBootstrap_InitialComponentContext();
}

Reference<css::uno::XComponentContext> LocalContext() {
  // Reading the type libraries is slow; one context serves every start.
  static Reference<css::uno::XComponentContext> local = MakeLocalContext();
  return local;
}

// Whether the office's keeper has ended; it is not reaped here, so its
// process id stays ours until KillAndReap.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // Not our child any more (someone reaped it): ask the kernel instead.
    return kill(pid, 0) != 0 && errno == ESRCH;
  }
  return info.si_pid == pid;
}

void WaitForEnd(pid_t pid, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!HasEnded(pid) && std::chrono::steady_clock::now() < deadline) SleepFor(kPoll);
}

// Has the keeper kill whatever is left of the office, by letting go of its
// lifeline, and reaps the keeper: nothing of the office runs once this
// returns. A keeper that does not end in time is killed.
void KillAndReap(pid_t pid, int& lifeline) {
  if (lifeline >= 0) close(lifeline);
  lifeline = -1;
  WaitForEnd(pid, kEndTimeout);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// An office told to end in the background is gone once this returns,
// killed if it is late.
void AwaitEnding(State& s) noexcept {
  if (s.ending <= 0) return;
  WaitForEnd(s.ending, kEndTimeout);
  KillAndReap(s.ending, s.ending_lifeline);
  s.ending = -1;
}

// Kills the processes started with `profile_url` as their profile: an
// office whose program died without ending it.
void KillOfficesOf(const std::string& profile_url) {
  const std::string argument = "-env:UserInstallation=" + profile_url;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) {
      if (arg == argument) {
        kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        break;
      }
    }
  }
}

// The running program's file name, which names its profiles.
std::string ProgramFileName() {
  std::error_code ec;
  const std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  return ec || name.empty() ? "program" : name;
}

// Takes a profile of this program beneath the run folder that no other
// running program holds: the first of office-<program>-1, -2, ... whose lock
// file can be locked. A profile is made once and kept: an office that
// starts on a new one sets it up and starts itself again, seconds a run
// with spreadsheet tags would pay every time.
void TakeProfile(State& s) {
  const std::filesystem::path run = RunFolder();
  if (s.profile_lock >= 0 && s.profile.parent_path() == run) return;
  if (s.profile_lock >= 0) close(s.profile_lock);  // a test's earlier folder
  s.profile_lock = -1;
  const std::string base = kProfilePrefix + ProgramFileName() + "-";
  for (int n = 1; n <= kMaxProfiles; ++n) {
    const std::filesystem::path profile = run / (base + std::to_string(n));
    const std::string lock = profile.string() + ".lock";
    // Like every lock beneath the run folder: this account's alone, and a
    // link planted in its place is refused, not followed.
    const int fd = OpenOwnerOnlyFile(lock, kSpreadsheetSource).release();
    int rc;
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      s.profile = profile;
      s.profile_lock = fd;
      return;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK) {
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    "Cannot start the office: '" + lock +
                        "' cannot be locked: " + std::system_category().message(error) + ".");
    }
  }
  throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                "Cannot start the office: all " + std::to_string(kMaxProfiles) + " profiles " +
                    base + "* beneath " + run.string() + " are in use.");
}

// Kills what is left of the office's process group and reaps every
// process of it, which come to the keeper as their parents end. Bounded,
// should one of them have left the group and not end.
void KillAndReapOffice(pid_t office) {
  for (int round = 0; round < 1000; ++round) {
    kill(-office, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) return;
    poll(nullptr, 0, 10);
  }
}

void RemoveSockets(char* const sockets[]) {
  for (; *sockets != nullptr; ++sockets) unlink(*sockets);
}

// The office's keeper: a child of ours, leader of a process group of its
// own, that starts the office in another group and stays its parent and
// the parent of every process the office leaves behind. It ends as the
// office's starter ended, and when this program is gone (its lifeline, a
// pipe whose write end only the program holds, reads end of file however
// the program ended) it kills the office; either way not before every
// process of the office has been reaped, so an office whose keeper has
// ended has wholly gone, and so have the sockets in `sockets`, which an
// office killed cannot remove itself. A parent-death signal would do
// neither: it is bound to the thread that forked and reaches one process,
// not those the office forks. Runs in a fork of a program with threads, so
// only async-signal-safe calls.
[[noreturn]] void KeepOffice(char* const argv[], char* const envp[], int lifeline,
                             char* const sockets[]) {
  // The program's own handlers have no business here: its stop signals end
  // the keeper as they would any program.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      signal(sig, SIG_DFL);
    }
  }
  signal(SIGCHLD, SIG_DFL);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t office = fork();
  if (office == 0) {
    setpgid(0, 0);
    close(lifeline);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  if (office < 0) _exit(127);
  setpgid(office, office);  // also here, so no kill can come before the child's own call
  const int office_fd = static_cast<int>(syscall(SYS_pidfd_open, office, 0));
  pollfd watch[2] = {{lifeline, POLLIN, 0}, {office_fd, POLLIN, 0}};
  for (;;) {
    // Without a pidfd (an old kernel) the office's end is looked for
    // every 50 ms.
    const int n = poll(watch, office_fd >= 0 ? 2 : 1, office_fd >= 0 ? -1 : 50);
    if ((n < 0 && errno != EINTR) || (n > 0 && watch[0].revents != 0)) {
      KillAndReapOffice(office);
      RemoveSockets(sockets);
      _exit(127);
    }
    // Looked at without reaping, so the starter's group cannot go to
    // another process before what is left of it has been killed.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(office), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != office) {
      continue;
    }
    KillAndReapOffice(office);
    RemoveSockets(sockets);
    if (info.si_code == CLD_EXITED) _exit(info.si_status);
    // Ended by the same signal, so the program reads the same end; no core
    // file of this copy of the program.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(info.si_status, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    kill(getpid(), info.si_status);
    _exit(128 + info.si_status);
  }
}

// Starts the office under its keeper, with nothing of ours open in either
// but /dev/null, and `env` as its environment. Returns the keeper;
// *lifeline is the write end that keeps the office alive while it is open.
// The keeper removes `sockets` once the office has gone.
pid_t Launch(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::vector<std::string>& sockets, int* lifeline) {
  const auto c_strings = [](const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  };
  std::vector<char*> argv = c_strings(args);
  std::vector<char*> envp = c_strings(env);
  std::vector<char*> socket_paths = c_strings(sockets);
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) {
    throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                  "Cannot start the office: /dev/null cannot be opened.");
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int pipe_errno = errno;
    close(devnull);
    throw Failure(
        err::kApplicationDefined, kSpreadsheetSource,
        std::string("Cannot start the office: ") + std::system_category().message(pipe_errno));
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // The read end goes above the standard three before they are replaced,
    // then to 3; everything else of ours is closed.
    const int read_end = fcntl(ends[0], F_DUPFD, 3);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    if (read_end < 0 || dup2(read_end, 3) < 0) _exit(127);
    close_range(4, ~0U, 0);
    // The office makes its sockets with the mode the umask leaves, in a
    // folder open to all: with a lax umask any account could reach an
    // office that runs as ours. Its other files are this account's alone
    // too; a workbook it saves is given the program's mode (see SaveAs).
    umask(077);
    KeepOffice(argv.data(), envp.data(), 3, socket_paths.data());
  }
  const int fork_errno = errno;
  close(devnull);
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    throw Failure(
        err::kApplicationDefined, kSpreadsheetSource,
        std::string("Cannot start the office: ") + std::system_category().message(fork_errno));
  }
  setpgid(pid, pid);  // also here, so no kill can come before the child's own call
  *lifeline = ends[1];
  return pid;
}

std::string EndText(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == pid) {
    if (info.si_code == CLD_EXITED) return "it ended with status " + std::to_string(info.si_status);
    return "it was ended by signal " + std::to_string(info.si_status);
  }
  return "it ended";
}

Reference<css::uno::XInterface> ConfigurationNode(
    const Reference<css::uno::XComponentContext>& context, const char* node_path) {
  const Reference<css::lang::XMultiServiceFactory> provider =
      css::configuration::theDefaultProvider::get(context);
  css::beans::PropertyValue path;
  path.Name = "nodepath";
  path.Value <<= OUString::createFromAscii(node_path);
  const css::uno::Any arg(path);
  return provider->createInstanceWithArguments(
      "com.sun.star.configuration.ConfigurationUpdateAccess",
      css::uno::Sequence<css::uno::Any>(&arg, 1));
}

// Settings kept in the program's profile, made at every start since they
// cost nothing once they hold.
void SetUpProfile(const Reference<css::uno::XComponentContext>& context) {
  // Lock files beside the documents are left behind when an office is
  // killed, and a stale one makes the next run's office refuse the file.
  // The programs never share a workbook through the office, so no lock
  // file is made or heeded.
  const Reference<css::container::XNameReplace> misc(
      ConfigurationNode(context, "/org.openoffice.Office.Common/Misc"), UNO_QUERY_THROW);
  misc->replaceByName("UseLocking", css::uno::Any(false));
  Reference<css::util::XChangesBatch>(misc, UNO_QUERY_THROW)->commitChanges();

  // Until a profile records that this version has been started, the
  // office runs its graphics self-tests at every start, over a second
  // each time; only a window shown to a user ever records it. Only time
  // is at stake: an office without these settings is used as it is.
  try {
    const Reference<css::container::XNameReplace> product(
        ConfigurationNode(context, "/org.openoffice.Setup/Product"), UNO_QUERY_THROW);
    const css::uno::Any version = product->getByName("ooSetupVersion");
    if (product->getByName("ooSetupLastVersion") != version) {
      product->replaceByName("ooSetupLastVersion", version);
      Reference<css::util::XChangesBatch>(product, UNO_QUERY_THROW)->commitChanges();
    }
  } catch (const css::uno::RuntimeException&) {
    throw;  // the connection itself failed
  } catch (const css::uno::Exception&) {
  }
}

void IgnoreSigpipe() {
  // A write to an office that has just died must come back as a failure
  // of that call, not end the program by SIGPIPE.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

void RegisterExitHook(State& s) {
  if (s.exit_hook) return;
  // Registered after the UNO runtime has set up its own statics, so it
  // runs before they are torn down.
  LocalContext();
  std::atexit([] { ShutDown(); });
  s.exit_hook = true;
}

// An office that finds its profile's instance socket taken hands its whole
// command line to whoever listens there and quits. The socket's name is
// known in advance from the profile's path, so another account can listen
// there first: such a socket is refused before the office starts, naming
// it. One of ours is an office of ours, which the office deals with.
void RefuseAnInstanceSocketNotOurs(const std::filesystem::path& instance) {
  try {
    OwnerOnlySocketThere(instance, kSpreadsheetSource);
  } catch (const Failure& f) {
    throw Failure(f.number(), kSpreadsheetSource,
                  "Cannot start the office: its single-instance socket cannot be trusted: " +
                      f.description() + ".");
  }
}

// This program's environment, with the home and the folders of caches and
// settings in `home`, and fontconfig's settings from `font_config`.
std::vector<std::string> OfficeEnvironment(const std::filesystem::path& home,
                                           const std::filesystem::path& font_config) {
  const std::vector<std::pair<std::string, std::string>> own = {
      {"HOME", home.string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"FONTCONFIG_FILE", font_config.string()},
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [own_name, value] : own) replaced = replaced || name == own_name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : own) env.push_back(name + "=" + value);
  return env;
}

// Makes the profile's folder with the settings the office's libraries are
// pointed at (see kProfileHome), before the office sets up the rest.
void MakeProfileFolder(const std::filesystem::path& profile) {
  // A file in its place, which no office could start on, goes: the run
  // folder is this account's alone.
  struct stat st {};
  if (lstat(profile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(profile.c_str());
  MakeOwnerOnlyFolder(profile, kSpreadsheetSource);
  const std::filesystem::path font_config = profile / kProfileFontConfig;
  if (const int error = WriteFileWhole(font_config, kFontConfig, 0600)) {
    throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                  "Cannot start the office: '" + font_config.string() +
                      "' cannot be written: " + std::system_category().message(error) + ".");
  }
}

// Starts the office process on this program's profile; it comes up while
// the program goes on, and Connect waits for it.
void StartProcess(State& s) {
  // Without the office a start would end only in an exit status.
  if (!OfficeInstalled()) {
    throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                  "The office is not installed: " + OfficeProgram() + " is missing.");
  }
  // Two offices on one profile would meet: the new one hands its work to
  // the ending one and quits.
  AwaitEnding(s);
  TakeProfile(s);
  std::error_code ec;
  s.profile_was_there = std::filesystem::exists(s.profile / "user", ec);
  MakeProfileFolder(s.profile);
  const OUString profile_url = FileUrl(s.profile.string());
  s.connection_name = NewConnectionName();
  s.connection = ConnectionSocket(s.connection_name);
  s.instance = InstanceSocket(profile_url);
  s.connection_refused = false;
  // An office left running on this profile by a program of ours that was
  // killed: only one office may use a profile.
  KillOfficesOf(ToUtf8(profile_url));
  RemoveLeftConnections();
  RefuseAnInstanceSocketNotOurs(s.instance);
  s.pid = Launch({OfficeProgram(), "--headless", "--invisible", "--nologo", "--nodefault",
                  "--norestore", "--nolockcheck", "-env:UserInstallation=" + ToUtf8(profile_url),
                  "-env:UNO_SHARED_PACKAGES_CACHE=" +
                      ToUtf8(FileUrl((s.profile / kProfileSharedExtensions).string())),
                  "--accept=pipe,name=" + s.connection_name + ";urp;StarOffice.ComponentContext"},
                 OfficeEnvironment(s.profile / kProfileHome, s.profile / kProfileFontConfig),
                 {s.connection.string(), s.instance.string()}, &s.lifeline);
  ++s.starts;
  ++s.generation;
}

// Whether the office has made its connection's socket; a socket there that
// is not this account's alone is a failure.
bool ConnectionIsOurs(State& s) {
  try {
    return OwnerOnlySocketThere(s.connection, kSpreadsheetSource);
  } catch (const Failure& f) {
    s.connection_refused = true;
    throw Failure(f.number(), kSpreadsheetSource,
                  "The office's connection cannot be trusted: " + f.description() + ".");
  }
}

// Connects to the launched office; on a failure nothing of it is left
// running.
void Connect(State& s) {
  try {
    const Reference<css::bridge::XUnoUrlResolver> resolver =
        css::bridge::UnoUrlResolver::create(LocalContext());
    const OUString url =
        FromUtf8("uno:pipe,name=" + s.connection_name + ";urp;StarOffice.ComponentContext");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
      // Reached only once it is seen to be this account's alone: the
      // folder is open to all, and the office's workbooks are given to
      // whatever answers there. Ours in that folder, it stays ours.
      if (ConnectionIsOurs(s)) {
        try {
          s.context.set(resolver->resolve(url), UNO_QUERY_THROW);
          break;
        } catch (const css::connection::NoConnectException&) {
        }
      }
      if (HasEnded(s.pid)) {
        throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                      "The office did not come up: " + EndText(s.pid) + ".");
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                      "The office did not answer within " + std::to_string(kStartTimeout.count()) +
                          " seconds.");
      }
      SleepFor(kPoll);
    }
    SetUpProfile(s.context);
    s.desktop = css::frame::Desktop::create(s.context);
  } catch (const css::uno::Exception& e) {
    const Failure failure = FailureFrom(err::kApplicationDefined, "Cannot reach the office", e);
    ShutDown();
    throw failure;
  } catch (...) {
    ShutDown();
    throw;
  }
}

void Start(State& s) {
  IgnoreSigpipe();
  if (s.pid <= 0) StartProcess(s);
  try {
    Connect(s);
  } catch (const Failure&) {
    // A profile that a killed office left damaged keeps the next one from
    // coming up: it is made anew, once. A connection that was not ours
    // says nothing about the profile.
    if (!s.profile_was_there || s.connection_refused) throw;
    std::error_code ec;
    std::filesystem::remove_all(s.profile, ec);
    StartProcess(s);
    Connect(s);
  }
  RegisterExitHook(s);
}

// Documents still open would keep the office from ending when told to.
void CloseAll(const Reference<css::frame::XDesktop2>& desktop) {
  const Reference<css::container::XEnumeration> open =
      desktop->getComponents()->createEnumeration();
  while (open->hasMoreElements()) {
    const Reference<css::util::XCloseable> document(open->nextElement(), css::uno::UNO_QUERY);
    try {
      if (document.is()) document->close(true);
    } catch (const css::uno::Exception&) {
      // Ended with the office below.
    }
  }
}

// Tells the office to close its documents and end; false when it could not
// be reached. Every workbook of it is gone from here on.
bool TellToEnd(State& s) noexcept {
  ++s.generation;
  bool told = false;
  try {
    if (s.desktop.is()) {
      CloseAll(s.desktop);
      s.desktop->terminate();
      told = true;
    }
  } catch (...) {
    // The connection breaks as the office ends, or the office is gone.
  }
  try {
    s.desktop.clear();
    s.context.clear();
  } catch (...) {
  }
  return told;
}

// Whether the connection to the office broke. The office is of no use from
// then on, even while its processes are still on their way out (a loaded
// machine may take a while to end a killed one), and its process alone
// would say it runs.
bool ConnectionBroken(const State& s) noexcept {
  if (!s.context.is()) return false;
  try {
    s.context->getServiceManager();
    return false;
  } catch (const css::uno::RuntimeException&) {
    return true;  // the bridge is disposed
  } catch (...) {
    return false;
  }
}

// Whether the office has gone or can no longer be reached.
bool Gone(const State& s) noexcept { return HasEnded(s.pid) || ConnectionBroken(s); }

}  // namespace

Reference<css::frame::XDesktop2> Desktop() {
  State& s = TheState();
  if (s.desktop.is() && Gone(s)) ShutDown();
  if (!s.desktop.is()) Start(s);
  return s.desktop;
}

void Prepare() noexcept {
  State& s = TheState();
  if (s.pid > 0) return;
  try {
    IgnoreSigpipe();
    StartProcess(s);
    // While the office comes up: the program's own side of the
    // connection, slow to set up, and the hook that ends the office with
    // the program.
    RegisterExitHook(s);
  } catch (...) {
    // The first workbook opened starts the office again and says why not.
    ShutDown();
  }
}

bool OfficeInstalled() { return access(OfficeProgram().c_str(), X_OK) == 0; }
std::string ProgramPath() { return OfficeProgram(); }
void SetOfficeProgramForTest(const std::string& program) {
  OfficeProgram() = program.empty() ? VELMORI_OFFICE_PROGRAM_DIR "/soffice" : program;
}

uint64_t Generation() { return TheState().generation; }
std::filesystem::path Profile() { return TheState().profile; }
std::vector<std::filesystem::path> Sockets() {
  const State& s = TheState();
  if (s.connection.empty()) return {};
  return {s.connection, s.instance};
}
bool Running() { return TheState().pid > 0; }
std::size_t StartCount() { return TheState().starts; }

void ShutDown() noexcept {
  State& s = TheState();
  AwaitEnding(s);
  if (s.pid <= 0) return;
  // Whether or not it ended when told to, nothing of it may outlive us; one
  // that was never reached is not waited for.
  if (TellToEnd(s)) WaitForEnd(s.pid, kEndTimeout);
  KillAndReap(s.pid, s.lifeline);
  s.pid = -1;
}

void EndInBackground() noexcept {
  State& s = TheState();
  if (s.pid <= 0) return;
  if (!TellToEnd(s)) {
    KillAndReap(s.pid, s.lifeline);
    s.pid = -1;
    return;
  }
  s.ending = s.pid;
  s.ending_lifeline = s.lifeline;
  s.pid = -1;
  s.lifeline = -1;
}

void CheckAlive() noexcept {
  State& s = TheState();
  if (s.pid > 0 && Gone(s)) ShutDown();
}

OUString FromUtf8(std::string_view text) {
  return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string ToUtf8(const OUString& text) {
  const ::rtl::OString bytes = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

OUString FileUrl(const std::string& system_path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(FromUtf8(system_path), url) !=
      osl::FileBase::E_None) {
    throw Failure(err::kBadFileNameOrNumber, kSpreadsheetSource,
                  "'" + system_path + "' cannot be given to the office as a file.");
  }
  return url;
}

Failure FailureFrom(int number, const std::string& what, const css::uno::Exception& e) {
  CheckAlive();
  std::string text = what;
  const std::string message = ToUtf8(e.Message);
  if (!Running()) {
    text += ": the office has gone";
  } else if (!message.empty()) {
    text += ": " + message;
  }
  return Failure(number, kSpreadsheetSource, text + ".");
}

}  // namespace velmori::office
