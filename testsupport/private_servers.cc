/*
 * Sets up private servers for tests, each undone by its destructor: a PostgreSQL cluster started
 * and stopped through the VELMORI_PG_CLUSTER command, a password file joined from several that
 * PGPASSFILE points to while it lives, and a test host in a network namespace of its own reached
 * over a veth pair. Shell commands go through Run, which returns their output and throws with
 * their error text.
 */
#include "testsupport/private_servers.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/test_needs.h"

namespace velmori::test {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs `command` with sh; its standard output. A failure throws with its
// standard error.
std::string Run(const std::string& command) {
  // mkstemp fills in the X's in place, so this same array then names the file the redirect below
  // writes to.
  char errors[] = "/tmp/velmori-run-XXXXXX";
  const int fd = mkstemp(errors);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  std::string out;
  // Standard error goes to the temporary file, so that a nonzero status from pclose can throw with
  // what the command said.
  if (FILE* p = popen((command + " 2>" + errors).c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int status = pclose(p);
    const std::string said = ReadWhole(errors);
    unlink(errors);
    if (status != 0) throw std::runtime_error(command + " failed: " + said);
    return out;
  }
  unlink(errors);
  throw std::runtime_error("cannot run " + command);
}

}  // namespace

PrivateCluster::PrivateCluster(const std::string& options) {
  ExpectDeclared(Need::kServer);
  char dir[] = "/tmp/velmori-pg-private.XXXXXX";
  if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = dir;
  try {
    // On a failed start the catch stops whatever the script left in the folder, since a throwing
    // constructor gets no destructor call.
    uri_ = Run(std::string(VELMORI_PG_CLUSTER) + " start " + dir_.string() + " --until-gone " +
               std::to_string(getpid()) + " " + options);
  } catch (...) {
    std::system((std::string(VELMORI_PG_CLUSTER) + " stop " + dir_.string()).c_str());
    throw;
  }
  while (!uri_.empty() && uri_.back() == '\n') uri_.pop_back();
}

PrivateCluster::~PrivateCluster() {
  std::system((std::string(VELMORI_PG_CLUSTER) + " stop " + dir_.string()).c_str());
}

std::string PrivateCluster::HostPort() const {
  const size_t at = uri_.find('@') + 1;
  return uri_.substr(at, uri_.find('/', at) - at);
}

pid_t PrivateCluster::Postmaster() const {
  // atol stops at the first newline, so only the first line of postmaster.pid, the process id, is
  // read.
  return static_cast<pid_t>(std::atol(ReadWhole(dir_ / "data/postmaster.pid").c_str()));
}

JoinedPasswordFile::JoinedPasswordFile(const std::vector<fs::path>& files) {
  char name[] = "/tmp/velmori-pgpass.XXXXXX";
  const int fd = mkstemp(name);  // mode 0600, as libpq wants it
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  file_ = name;
  std::string lines;
  // Files are joined in the order given with nothing between them, so each must end in a newline.
  for (const fs::path& f : files) lines += ReadWhole(f);
  if (write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
    close(fd);
    throw std::runtime_error("cannot write " + file_.string());
  }
  close(fd);
  // The previous value is kept so that the destructor can put it back.
  if (const char* before = std::getenv("PGPASSFILE")) {
    before_ = before;
    was_set_ = true;
  }
  setenv("PGPASSFILE", file_.c_str(), 1);
}

JoinedPasswordFile::~JoinedPasswordFile() {
  if (was_set_) {
    setenv("PGPASSFILE", before_.c_str(), 1);
  } else {
    unsetenv("PGPASSFILE");
  }
  unlink(file_.c_str());
}

std::string TestHost::Unavailable() {
  if (geteuid() != 0) return "a test host (a network namespace of the test's own) needs root";
  if (std::system("ip -V >/dev/null 2>&1") != 0)
    return "a test host needs ip (Debian package iproute2)";
  return "";
}

TestHost::TestHost() {
  // The counter is shared by every thread, so two test hosts made in one process still get
  // different names and networks.
  static std::atomic<int> made{0};
  const int n = made++;
  const int pid = static_cast<int>(getpid());
  netns_ = "velmori-" + std::to_string(pid) + "-" + std::to_string(n);
  // A /30 of its own in 10.200.0.0/16, by process and count: tests run
  // side by side.
  const int base = ((pid * 8 + n) % 16384) * 4;
  const std::string net = "10.200." + std::to_string(base >> 8) + ".";
  address_ = net + std::to_string((base & 255) + 2);
  const std::string here = net + std::to_string((base & 255) + 1);
  const std::string link = "vh" + std::to_string(pid % 1000000) + "n" + std::to_string(n % 100);
  const std::string in = "ip netns exec " + netns_ + " ";
  Run("ip netns add " + netns_);
  try {
    Run("ip link add " + link + "a type veth peer name " + link + "b");
    Run("ip link set " + link + "b netns " + netns_);
    Run("ip addr add " + here + "/30 dev " + link + "a");
    Run("ip link set " + link + "a up");
    Run(in + "ip addr add " + address_ + "/30 dev " + link + "b");
    Run(in + "ip link set " + link + "b up");
    Run(in + "ip link set lo up");
  } catch (...) {
    // The namespace was made before the try, so it is deleted here too.
    std::system(("ip link del " + link + "a >/dev/null 2>&1").c_str());
    std::system(("ip netns del " + netns_).c_str());
    throw;
  }
}

// The link's end in the namespace goes with it, and its pair with that.
TestHost::~TestHost() { std::system(("ip netns del " + netns_).c_str()); }

}  // namespace velmori::test
