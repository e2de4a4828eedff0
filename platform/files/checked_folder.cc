/*
 * Opens a folder by walking its absolute path from "/" one name at a time, each step opened
 * relative to the descriptor of the one before, and refuses to return it unless nothing on the way
 * could be replaced by another account. On the way down it records each parent's stat, taken
 * through its open descriptor. Then it checks the folder's mode and, going back up, each parent's
 * owner and mode. ReadLinkIn and ReadFileIn then look only through the returned descriptor, never
 * by path.
 */
#include "platform/files/checked_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/base/error.h"
#include "platform/files/file_failure.h"

namespace velmori {
namespace {

// Permission, set-id and sticky bits as four octal digits: mode 040755 gives "0755".
std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Adds O_CLOEXEC and retries on EINTR; on failure the Fd is empty and errno still holds the
// reason.
Fd OpenAt(int at, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(at, name, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

// A parent folder and its stat, taken through the descriptor that was actually opened, so the
// checks judge what was walked through and not a later look by name.
struct Step {
  std::filesystem::path path;
  struct stat st;
};

// O_NOFOLLOW with O_DIRECTORY fails with ELOOP or ENOTDIR for both a link and a non-folder, so the
// name is looked at again, without following it, to say which. If that look fails, or the errno is
// any other, a plain FileFailure is thrown.
[[noreturn]] void FailStep(int at, const std::string& name, const std::filesystem::path& path,
                           int e, const std::string& source) {
  struct stat st;
  if ((e == ELOOP || e == ENOTDIR) && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      throw Failure(err::kPathFileAccess, source,
                    path.string() +
                        " is a symbolic link, which is not followed: name the folder it leads to");
    }
    throw Failure(err::kPathFileAccess, source, path.string() + " is not a folder");
  }
  throw FileFailure(source, "cannot open", path.string(), e);
}

}  // namespace

CheckedFolder OpenFolderOthersCannotMove(
    const std::filesystem::path& path, const std::string& source,
    const std::function<void(const std::filesystem::path& opened)>& after_open) {
  // "/a/b/../c" becomes "/a/c" here, so ".." is never opened and cannot climb out through a moved
  // folder.
  const std::filesystem::path whole = path.lexically_normal();
  if (!whole.is_absolute()) {
    throw Failure(err::kPathFileAccess, source, path.string() + " is not an absolute path");
  }
  std::vector<Step> steps;
  std::filesystem::path here = "/";
  Fd fd = OpenAt(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!fd.valid()) throw FileFailure(source, "cannot open", "/", errno);
  for (const std::filesystem::path& part : whole.relative_path()) {
    // Iterating "/a/b/" gives an empty last element.
    if (part.empty()) continue;  // a trailing "/"
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
      throw FileFailure(source, "cannot look at", here.string(), errno);
    // steps[i] is the folder holding the next name, recorded before descending, so it ends up
    // holding every parent from "/" down.
    steps.push_back({here, st});
    if (after_open) after_open(here);
    const std::filesystem::path next = here / part;
    Fd below = OpenAt(fd.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    if (!below.valid()) FailStep(fd.get(), part.string(), next, errno, source);
    // The move assignment closes the parent's descriptor; only the deepest folder stays open.
    fd = std::move(below);
    here = next;
  }
  CheckedFolder folder{std::move(fd), {}};
  if (::fstat(folder.fd.get(), &folder.st) != 0) {
    throw FileFailure(source, "cannot look at", here.string(), errno);
  }
  if (after_open) after_open(here);

  // Up from the folder: whoever may write a folder on the way may put a
  // name of their own in the place of the one below it.
  const uid_t owner = folder.st.st_uid;
  // Only the folder's owner and the superuser (uid 0) are trusted to own folders on the way.
  const auto owners = [owner](uid_t uid) { return uid == owner || uid == 0; };
  // Mode 0775 is refused here as "(mode 0775)"; 0755 passes.
  if ((folder.st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw Failure(err::kPermissionDenied, source,
                  here.string() + " may be written by other accounts than its owner (mode " +
                      OctalMode(folder.st.st_mode) + ")");
  }
  // The owner of the entry just below the current step, starting with the folder itself.
  uid_t below = owner;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const struct stat& h = step->st;
    const bool others_write = (h.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // A sticky bit lets a group- or world-writable parent pass, since others then cannot rename or
    // remove the entry below: /tmp owned by root with mode 1777 is accepted above a folder of the
    // owner.
    const bool sticky_keeps = (h.st_mode & S_ISVTX) != 0 && owners(below);
    if (!owners(h.st_uid) || (others_write && !sticky_keeps)) {
      throw Failure(err::kPermissionDenied, source,
                    step->path.string() + " may be changed by another account (owner user " +
                        std::to_string(h.st_uid) + ", mode " + OctalMode(h.st_mode) +
                        "), which could put something else in the place of " + here.string());
    }
    below = h.st_uid;
  }
  return folder;
}

std::optional<std::string> ReadLinkIn(const Fd& folder, const std::string& name,
                                      const std::string& shown, const std::string& source) {
  struct stat st;
  // Looked at without following, so a link is seen as itself.
  if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileFailure(source, "cannot look at", shown, errno);
  }
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  // The link may change between the two looks: its size is only a first
  // guess, and a text that fills the buffer is read again in a larger one.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder.get(), name.c_str(), text.data(), text.size());
    if (n < 0) {
      // EINVAL means the name was replaced by something that is no link between fstatat and
      // readlinkat.
      if (errno == EINVAL) return std::nullopt;  // no longer a link
      throw FileFailure(source, "cannot read the link", shown, errno);
    }
    // A count equal to the buffer size may mean a cut text. For a link of size 10 the buffer is
    // 11; if it grew to 15, readlinkat returns 11, the buffer doubles to 22, and the next read
    // returns 15.
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

int ReadFileIn(const Fd& folder, const std::string& name, size_t max_bytes, std::string* out) {
  // O_NOFOLLOW gives ELOOP for a link; O_NONBLOCK keeps a FIFO in the file's place from blocking
  // the open.
  const Fd fd = OpenAt(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) return errno;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  // The type is checked on the opened descriptor, so a swap after the open cannot change what is
  // read.
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (static_cast<size_t>(st.st_size) > max_bytes) return EFBIG;
  // One byte more than allowed tells a file that grew since.
  std::string text(max_bytes + 1, '\0');
  size_t got = 0;
  if (const int e = ReadAt(fd.get(), text.data(), text.size(), 0, &got); e != 0) return e;
  // With max_bytes 100 and a file that grew from 90 to 150 after fstat, 101 bytes are read and
  // EFBIG is returned.
  if (got > max_bytes) return EFBIG;
  text.resize(got);
  *out = std::move(text);
  return 0;
}

}  // namespace velmori
