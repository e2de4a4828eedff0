#ifndef VELMORI_PLATFORM_FILES_FD_H_
#define VELMORI_PLATFORM_FILES_FD_H_

// A file descriptor with one owner, and the reads and writes every file
// user needs: they go on after a signal interrupts them and after a short
// count, so a caller sees all of its bytes or the reason why not.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace velmori {

// Closes its descriptor when it goes, so that every way out of a function
// closes it; moving hands the descriptor over.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  // Opens `path` as open(2) does, again when a signal interrupts it, and
  // always close-on-exec: no program this one starts inherits the file.
  // On failure the Fd is empty and errno tells why.
  static Fd Open(const std::filesystem::path& path, int flags, mode_t mode = 0);

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now, so that a failing close (a full disk on some file
  // systems) is seen: 0 or the errno. The Fd is empty afterwards either way.
  int Close();

 private:
  int fd_;
};

// Reads up to `size` bytes at `offset` into `buffer`, leaving the file's
// position alone. *got is the count, less than `size` only at the end of
// the file. Returns 0 or the errno.
int ReadAt(int fd, char* buffer, size_t size, off_t offset, size_t* got);

// Writes all of `bytes` at the file's position: 0 or the errno.
int WriteAll(int fd, std::string_view bytes);

// Writes all of `bytes` at `offset`, leaving the file's position alone:
// 0 or the errno.
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

// The whole content of the regular file at `path` into *out: 0 or the
// errno (EISDIR for a folder, EINVAL for any other file that is no
// regular one). `open_flags` are added to the open's (O_NOFOLLOW: a
// symbolic link is ELOOP).
int ReadFileWhole(const std::filesystem::path& path, std::string* out, int open_flags = 0);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_FD_H_
