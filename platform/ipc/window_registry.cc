#include "platform/ipc/window_registry.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "platform/base/error.h"
#include "platform/files/file_failure.h"
#include "platform/files/owner_only.h"
#include "platform/ipc/local_name.h"
#include "platform/ipc/local_socket.h"
#include "platform/process/program_folder.h"

namespace velmori {

namespace {

constexpr std::string_view kForegroundRequest = "foreground";

// File names stay well below the 255-byte limit; a longer key keeps its
// beginning for the reader and ends in a hash of the whole.
constexpr size_t kMaxKeyLength = 200;
constexpr size_t kKeptPrefix = 150;

// Where a client looks; only a holder makes the folder (RunSubfolder).
std::filesystem::path WindowsFolder() { return RunFolderPath() / "windows"; }

std::string WindowKey(std::string_view window_class, std::string_view caption) {
  return LocalNameKey(window_class, caption, kMaxKeyLength, kKeptPrefix);
}

std::string SocketName(const std::string& key) { return NameHash(key) + ".sock"; }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw FileFailure("WindowHold", what, path, error);
}

}  // namespace

std::unique_ptr<WindowHold> WindowHold::Hold(std::string_view window_class,
                                             std::string_view caption,
                                             std::function<void()> on_foreground) {
  const std::filesystem::path folder = RunSubfolder("windows");
  const std::string key = WindowKey(window_class, caption);
  std::unique_ptr<WindowHold> hold(new WindowHold());

  // Owner-only, so no other account can pretend to hold our windows.
  // Close-on-exec: a program we start must not keep our window alive.
  const std::string lock_path = (folder / (key + ".lock")).string();
  hold->lock_fd_ = OpenOwnerOnlyFile(lock_path, "WindowHold").release();
  // A shared lock of the open file itself (not of the process): holders of
  // one window never conflict, and look-ups only test for it, so this never
  // has to wait.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(hold->lock_fd_, F_OFD_SETLK, &lock) != 0) Fail("cannot lock", lock_path, errno);

  if (!on_foreground) return hold;
  hold->on_foreground_ = std::move(on_foreground);

  const int folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) Fail("cannot open", folder.string(), errno);
  const std::string name = SocketName(key);
  const sockaddr_un address = LocalSocketAddress(folder_fd, name);
  hold->socket_fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int error = hold->socket_fd_ < 0 ? errno : 0;
  // A socket file left by a holder that crashed, or by an earlier holder of
  // the same window, is replaced: the latest holder takes the requests.
  for (int attempt = 0; error == 0 && attempt < 2; ++attempt) {
    unlinkat(folder_fd, name.c_str(), 0);
    if (bind(hold->socket_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      break;
    }
    error = errno;
    if (error == EADDRINUSE && attempt == 0) error = 0;
  }
  // Only our own programs may ask us to come forward.
  if (error == 0 && fchmodat(folder_fd, name.c_str(), 0600, 0) != 0) error = errno;
  struct stat st {};
  if (error == 0 && fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
  close(folder_fd);
  if (error != 0) Fail("cannot listen on", (folder / name).string(), error);
  hold->socket_path_ = (folder / name).string();
  hold->socket_dev_ = st.st_dev;
  hold->socket_ino_ = st.st_ino;
  return hold;
}

WindowHold::~WindowHold() {
  if (socket_fd_ >= 0) {
    // Remove the socket file only while it is still ours: a later holder
    // of the same window may have replaced it.
    struct stat st {};
    if (!socket_path_.empty() && stat(socket_path_.c_str(), &st) == 0 && st.st_dev == socket_dev_ &&
        st.st_ino == socket_ino_) {
      unlink(socket_path_.c_str());
    }
    close(socket_fd_);
  }
  // The lock file stays: removing it could race with a program that is
  // opening it to hold the same window.
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool WindowHold::PollRequests() {
  if (socket_fd_ < 0) return false;
  bool asked = false;
  char buffer[64];
  for (;;) {
    const ssize_t n = recv(socket_fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more waits
    }
    if (IsForegroundRequest(std::string_view(buffer, static_cast<size_t>(n)))) asked = true;
  }
  // Several requests that came together bring the window forward once.
  if (asked) on_foreground_();
  return asked;
}

bool IsForegroundRequest(std::string_view message) { return message == kForegroundRequest; }

bool FindWindow(std::string_view window_class, std::string_view caption) {
  const std::string path =
      (WindowsFolder() / (WindowKey(window_class, caption) + ".lock")).string();
  // Not through a symbolic link, and never waiting on a FIFO planted here.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw FileFailure("FindWindow", "cannot open", path, errno);
  }
  // Only a test, never a lock: a look-up can disturb neither a holder that
  // is taking its lock nor another look-up.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const int rc = fcntl(fd, F_OFD_GETLK, &probe);
  const int error = errno;
  close(fd);
  if (rc != 0) {
    throw FileFailure("FindWindow", "cannot test", path, error);
  }
  return probe.l_type != F_UNLCK;
}

bool RequestForeground(std::string_view window_class, std::string_view caption) {
  if (!FindWindow(window_class, caption)) return false;
  const int folder_fd =
      open(WindowsFolder().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return false;
  const sockaddr_un address =
      LocalSocketAddress(folder_fd, SocketName(WindowKey(window_class, caption)));
  bool delivered = false;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    const ssize_t n = sendto(fd, kForegroundRequest.data(), kForegroundRequest.size(),
                             MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // A full queue means requests are waiting already; the owner will come
    // forward for them. No socket file or a dead one: the holder does not
    // listen.
    delivered = n >= 0 || errno == EAGAIN;
    close(fd);
  }
  close(folder_fd);
  return delivered;
}

}  // namespace velmori
