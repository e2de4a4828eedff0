#include "platform/files/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmori {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd Fd::Open(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

int Fd::Close() {
  if (fd_ < 0) return EBADF;
  // Not retried on EINTR: Linux has released the descriptor by then, and
  // another thread may already own its number.
  return ::close(release()) == 0 ? 0 : errno;
}

namespace {

// Calls `write_once(data, size, done)` until every byte is written, again
// after an interruption and after a short count.
template <typename WriteOnce>
int WriteEach(std::string_view bytes, WriteOnce write_once) {
  off_t done = 0;
  while (!bytes.empty()) {
    const ssize_t n = write_once(bytes.data(), bytes.size(), done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    done += static_cast<off_t>(n);
  }
  return 0;
}

}  // namespace

int ReadAt(int fd, char* buffer, size_t size, off_t offset, size_t* got) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *got = done;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  return WriteEach(bytes,
                   [fd](const char* data, size_t size, off_t) { return ::write(fd, data, size); });
}

int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  return WriteEach(bytes, [fd, offset](const char* data, size_t size, off_t done) {
    return ::pwrite(fd, data, size, offset + done);
  });
}

int ReadFileWhole(const std::filesystem::path& path, std::string* out, int open_flags) {
  // Not blocking, so a FIFO in the file's place is refused, not waited on.
  Fd fd = Fd::Open(path, O_RDONLY | O_NONBLOCK | open_flags);
  if (!fd.valid()) return errno;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  out->clear();
  char buffer[65536];
  for (;;) {
    size_t got = 0;
    if (const int e =
            ReadAt(fd.get(), buffer, sizeof buffer, static_cast<off_t>(out->size()), &got);
        e != 0) {
      return e;
    }
    out->append(buffer, got);
    if (got < sizeof buffer) return 0;
  }
}

}  // namespace velmori
