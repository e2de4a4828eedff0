/*
 * Runs a node-opcua server for tests as a child process. The constructor makes a temporary folder,
 * runs prepare.sh to install the packages into a shared cache, then starts server.js on port 0
 * with pipes on its standard input and output. It reads the output until a "ready PORT" line
 * arrives. The server lives while the write end of its input pipe stays open: Stop closes that end
 * and reaps the process. A failure during construction stops the child and removes the folder
 * before rethrowing.
 */
#include "tests/opcua_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testsupport/wait.h"

namespace velmori::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first install fetches the packages; a start makes the server's
// certificate. Both take seconds, not minutes.
constexpr std::chrono::minutes kInstallTime{5};
// Bounds the whole wait for the ready line, not each single read.
constexpr std::chrono::seconds kStartTime{60};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("OPC UA test server: " + what);
}

// Starts `argv` with standard input from `stdin_fd` (or /dev/null),
// standard output to `stdout_fd` (or `log`) and standard error to `log`.
pid_t Start(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd,
            const fs::path& log) {
  // The descriptors that dup2 places on 0, 1 and 2 do not carry FD_CLOEXEC, so they survive the
  // exec; this original copy does not.
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log_fd < 0) Fail("cannot write " + log.string() + ": " + std::strerror(errno));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(stdin_fd >= 0 ? stdin_fd : null_fd, 0);
    dup2(stdout_fd >= 0 ? stdout_fd : log_fd, 1);
    dup2(log_fd, 2);
    execvp(args[0], args.data());
    // Reached only when execvp fails; the message goes to the log, and 127 is the status a shell
    // uses for a command it cannot run.
    dprintf(2, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(log_fd);
  if (pid < 0) Fail(std::string("cannot fork: ") + std::strerror(errno));
  return pid;
}

// Waits for `pid` until `limit`; its exit status, or -1 after killing it.
int WaitFor(pid_t pid, Clock::duration limit) {
  int status = 0;
  pid_t r = 0;
  const bool ended = test::WaitUntil(
      [&] {
        r = waitpid(pid, &status, WNOHANG);
        // Also stops when waitpid fails for a reason other than EINTR, such as ECHILD, so the loop
        // does not spin until the limit.
        return r == pid || (r < 0 && errno != EINTR);
      },
      limit, std::chrono::milliseconds(20));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  if (r != pid) return -1;
  // A child killed by a signal maps to 128 plus the signal number, e.g. SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The packages, installed once into the build folder.
void Install(const fs::path& log) {
  const pid_t pid = Start(
      {"bash", VELMORI_SOURCE_DIR "/tests/opcua_server/prepare.sh", VELMORI_OPCUA_SERVER_CACHE}, -1,
      -1, log);
  const int rc = WaitFor(pid, kInstallTime);
  if (rc != 0) {
    Fail("installing node-opcua into " VELMORI_OPCUA_SERVER_CACHE " failed (" + std::to_string(rc) +
         "):\n" + ReadFile(log));
  }
}

}  // namespace

OpcUaTestServer::OpcUaTestServer() {
  char pattern[] = "/tmp/velmori-opcua-XXXXXX";
  if (!mkdtemp(pattern)) Fail(std::string("cannot make a folder: ") + std::strerror(errno));
  folder_ = pattern;
  try {
    Install(folder_ / "install.log");

    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      Fail(std::string("cannot make pipes: ") + std::strerror(errno));
    }
    const fs::path log = folder_ / "server.log";
    pid_ =
        Start({"node", VELMORI_SOURCE_DIR "/tests/opcua_server/server.js", "--port", "0", "--pki",
               (folder_ / "pki").string(), "--modules", VELMORI_OPCUA_SERVER_CACHE "/node_modules"},
              in[0], out[1], log);
    // The parent closes the child's ends, so a read sees EOF once the server exits and the server
    // sees EOF once stdin_fd_ closes.
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];

    // It says on which port it listens in a line "ready PORT".
    std::string said;
    int port = 0;
    const auto deadline = Clock::now() + kStartTime;
    while (port == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{out[0], POLLIN, 0};
      // A timeout, a poll error or no time left ends the loop with port still 0.
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      // EOF here means the server ended before it announced a port.
      if (n <= 0) break;
      said.append(buffer, static_cast<size_t>(n));
      // Lines are rescanned from the start each time the buffer grows; a partial last line waits
      // for its newline. For example, "ready 4840\n" sets port to 4840.
      for (size_t start = 0, end; (end = said.find('\n', start)) != std::string::npos;
           start = end + 1) {
        const std::string line = said.substr(start, end - start);
        if (line.rfind("ready ", 0) == 0) port = std::atoi(line.c_str() + 6);
      }
    }
    close(out[0]);
    // atoi yields 0 for text that is not a number, so junk after "ready " lands here too.
    if (port <= 0 || port > 65535) {
      Stop();
      Fail("it did not start (it said \"" + said + "\"):\n" + ReadFile(log));
    }
    port_ = static_cast<uint16_t>(port);
  } catch (...) {
    Stop();
    fs::remove_all(folder_);
    throw;
  }
}

OpcUaTestServer::~OpcUaTestServer() {
  Stop();
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(folder_, ignored);
}

void OpcUaTestServer::Stop() {
  // The server ends when its standard input closes.
  if (stdin_fd_ >= 0) close(stdin_fd_);
  // Resetting both fields makes a second Stop, from the failure path and then the destructor, do
  // nothing.
  stdin_fd_ = -1;
  // WaitFor kills the server if it has not ended within ten seconds.
  if (pid_ > 0) WaitFor(pid_, std::chrono::seconds(10));
  pid_ = -1;
}

}  // namespace velmori::test
