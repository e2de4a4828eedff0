/*
 * Drives the psql program for the tests: each run is spawned with fixed options and /dev/null as
 * input, its output and errors are gathered through pipes, and its exit status goes into a
 * PsqlResult. PgDatabase creates a uniquely named database on the cluster in VELMORI_TEST_PG,
 * rewrites the base URI to name that database, and drops it on destruction, forcing off any open
 * connections. Every read of the base URI goes through PgBaseUri, which first checks that the
 * running test declared it needs the server.
 */
#include "testsupport/pg_database.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/test_needs.h"

extern char** environ;

namespace velmori::test {
namespace {

// Runs psql with `args` after its fixed options and gathers what it says.
PsqlResult Psql(const std::string& uri, const std::vector<std::string>& args) {
  // -X skips psqlrc, -w never prompts for a password, and -A with -t gives unaligned rows with no
  // heading. ON_ERROR_STOP makes a failing statement end psql with a nonzero status.
  std::vector<std::string> argv = {"psql", "-X", "-q", "-w", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                                   "-d",   uri};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  PsqlResult result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "psql", &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close here, or the reads below would never see end of file once
  // psql exits.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    result.err = "psql could not be started";
    return result;
  }
  // Both pipes at once: a full one would stop psql while the other is read.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        into[k]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A psql killed by a signal reports 128 plus the signal's number, so SIGKILL gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string OutputOrThrow(const PsqlResult& r, const std::string& what) {
  if (r.status != 0) {
    throw std::runtime_error(what + " failed (psql status " + std::to_string(r.status) +
                             "): " + r.err);
  }
  return r.out;
}

// Unique among the tests running at once, and among those of earlier runs
// whose databases a crash left behind.
std::string FreshName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The mask keeps 24 random bits, which print as six hex digits (255 as "0000ff") and fit hex[8]
  // with the terminator. A name then reads like velmori_test_4242_3_0000ff.
  const unsigned tag = random() & 0xffffff;
  char hex[8];
  snprintf(hex, sizeof hex, "%06x", tag);
  return "velmori_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + hex;
}

}  // namespace

bool PgAvailable() { return !PgBaseUri().empty(); }

std::string PgBaseUri() {
  // Asked with or without a cluster, so that an undeclared test fails in
  // the quick loop too rather than skipping there.
  ExpectDeclared(Need::kServer);
  const char* uri = std::getenv("VELMORI_TEST_PG");
  return uri ? uri : "";
}

std::string PgUriWithDatabase(const std::string& uri, const std::string& name) {
  const size_t scheme = uri.find("://");
  const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t query = uri.find('?', from);
  const size_t hosts_end = query == std::string::npos ? uri.size() : query;
  const size_t slash = uri.find('/', from);
  const std::string tail = uri.substr(hosts_end);
  if (slash == std::string::npos || slash > hosts_end) {
    return uri.substr(0, hosts_end) + "/" + name + tail;
  }
  return uri.substr(0, slash) + "/" + name + tail;
}

PsqlResult RunPsql(const std::string& uri, const std::string& sql) {
  return Psql(uri, {"-c", sql});
}

PsqlResult RunPsqlFile(const std::string& uri, const std::filesystem::path& file) {
  return Psql(uri, {"-f", file.string()});
}

PgDatabase::PgDatabase() : name_(FreshName()) {
  const std::string base = PgBaseUri();
  if (base.empty()) throw std::runtime_error(kNoPgCluster);
  OutputOrThrow(
      RunPsql(base, "CREATE DATABASE \"" + name_ + "\" ENCODING 'UTF8' TEMPLATE template0"),
      "Making the test database " + name_ + " on " + base);
  uri_ = PgUriWithDatabase(base, name_);
}

PgDatabase::~PgDatabase() {
  // WITH (FORCE) ends the connections still open to the database. A failure is reported to gtest
  // rather than thrown, since a destructor must not throw.
  PsqlResult r = RunPsql(PgBaseUri(), "DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
  if (r.status != 0) ADD_FAILURE() << "Dropping the test database " << name_ << ": " << r.err;
}

std::string PgDatabase::Psql(const std::string& sql) const {
  return OutputOrThrow(RunPsql(uri_, sql), "psql on " + name_);
}

std::string PgDatabase::PsqlFile(const std::filesystem::path& file) const {
  return OutputOrThrow(RunPsqlFile(uri_, file), "psql -f " + file.string() + " on " + name_);
}

}  // namespace velmori::test
