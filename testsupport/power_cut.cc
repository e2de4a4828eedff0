/*
 * Runs powercut_fs as a child process mounted over a folder and talks to it line by line. Commands
 * go down a pipe to its standard input, and answers come up a pipe from its standard output into
 * buffered_. ReadLine is the only reader, and it notes any "frozen" line as it arrives, so Ask can
 * skip that line while waiting for its own answer and Frozen still reports it. Unmount closes both
 * pipes, ends the process and detaches any mount left behind; it resets its fields, so calling it
 * again does nothing more.
 */
#include "testsupport/power_cut.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori::test {
namespace {

namespace fs = std::filesystem;

// Whether a file system (a live one, or one whose process died) is still
// mounted over `folder`.
bool Mounted(const fs::path& folder) {
  struct stat here, parent;
  // A FUSE mount whose process died answers stat with ENOTCONN. Otherwise a mount shows as a
  // device that differs from the parent folder's.
  if (::stat(folder.c_str(), &here) != 0) return errno == ENOTCONN;
  return ::stat(folder.parent_path().c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

}  // namespace

std::string PowerCutUnavailable() {
  ExpectDeclared(Need::kPowerCut);
  if (::geteuid() != 0) return "the power-cut file system needs root to mount";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "the power-cut file system needs /dev/fuse";
  if (::access(VELMORI_POWERCUT_FS, X_OK) != 0) return VELMORI_POWERCUT_FS " is not built";
  return "";
}

PowerCutMount::PowerCutMount(const fs::path& folder) : folder_(fs::absolute(folder)) {
  ExpectDeclared(Need::kPowerCut);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("pipe");
  }
  const std::string program = VELMORI_POWERCUT_FS;
  const std::string where = folder_.string();
  pid_ = ::fork();
  // In the child the pipe ends become standard input and output, which survive exec even though
  // the originals close on it; the child exits 127 when exec fails.
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execl(program.c_str(), program.c_str(), where.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  to_ = in[1];
  from_ = out[0];
  // If the fork failed, or no "mounted" line arrives within kWaitLimit, whatever was started is
  // unmounted before throwing.
  if (pid_ < 0 || ReadLine(kWaitLimit) != "mounted") {
    Unmount();
    throw std::runtime_error("powercut_fs did not mount over " + where);
  }
}

PowerCutMount::~PowerCutMount() { Unmount(); }

void PowerCutMount::Unmount() {
  if (to_ >= 0) ::close(to_);  // the end of its input ends it too
  to_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // waitpid returns nonzero once the child is reaped or cannot be waited for; if that takes
    // longer than 20 s, the child is killed outright.
    const bool ended =
        WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, std::chrono::seconds(20));
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // A file system that died leaves its mount behind, cut off.
  if (Mounted(folder_)) ::umount2(folder_.c_str(), MNT_DETACH);
  if (from_ >= 0) ::close(from_);
  from_ = -1;
}

std::string PowerCutMount::ReadLine(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      if (line == "frozen") frozen_ = true;
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{from_, POLLIN, 0};
    // Polls only for the time left, never less than 0. A timeout, end of file or read error
    // returns "", which callers take as no answer.
    const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return "";
    char chunk[256];
    const ssize_t n = ::read(from_, chunk, sizeof chunk);
    if (n <= 0) return "";
    buffered_.append(chunk, n);
  }
}

std::string PowerCutMount::Ask(const std::string& command, const std::string& answer_starts) {
  const std::string line = command + "\n";
  if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("powercut_fs has gone");
  }
  for (;;) {
    std::string answer = ReadLine(kWaitLimit);
    // Lines that are not the answer, such as a "frozen" that came in between, are passed over.
    if (answer.starts_with(answer_starts)) return answer;
    if (answer.empty()) throw std::runtime_error("powercut_fs did not answer " + command);
  }
}

// "count 42" minus its six-character prefix parses as 42.
uint64_t PowerCutMount::Changes() { return std::stoull(Ask("count", "count ").substr(6)); }

void PowerCutMount::FreezeAfter(uint64_t change) { Ask("arm " + std::to_string(change), "armed"); }

bool PowerCutMount::Frozen(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!frozen_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (ReadLine(std::max(left, std::chrono::milliseconds(0))).empty()) break;
  }
  return frozen_;
}

std::string PowerCutMount::Cut(uint64_t seed, bool keep_some) {
  return Ask("cut " + std::to_string(seed) + (keep_some ? " 1" : " 0"), "cut ");
}

}  // namespace velmori::test
