#include "platform/files/owner_only.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/base/error.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"

namespace velmori {
namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Why `path` could not be opened as the kind of thing it should be: a
// symbolic link or something else in its place is said so, any other
// refusal with the system's reason.
std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

[[noreturn]] void FailOpen(const std::filesystem::path& path, int e, const char* kind,
                           const std::string& source) {
  struct stat st;
  if ((e == ELOOP || e == ENOTDIR) && ::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      throw Failure(err::kPathFileAccess, source,
                    path.string() + " is a symbolic link, which is not followed");
    }
    throw Failure(err::kPathFileAccess, source, path.string() + " is not a " + kind);
  }
  throw FileFailure(source, "cannot open", path.string(), e);
}

// What `fd` opened as `path`: a file of `type`, or a Failure.
struct stat CheckType(const Fd& fd, const std::filesystem::path& path, mode_t type,
                      const char* kind, const std::string& source) {
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    throw FileFailure(source, "cannot look at", path.string(), errno);
  }
  if ((st.st_mode & S_IFMT) != type) {
    throw Failure(err::kPathFileAccess, source, path.string() + " is not a " + kind);
  }
  return st;
}

// What `fd` opened, of `type` and of this account, or a Failure.
struct stat CheckOurs(const Fd& fd, const std::filesystem::path& path, mode_t type,
                      const char* kind, const std::string& source) {
  const struct stat st = CheckType(fd, path, type, kind, source);
  if (st.st_uid != ::geteuid()) {
    throw Failure(
        err::kPermissionDenied, source,
        path.string() + " belongs to another account (user " + std::to_string(st.st_uid) + ")");
  }
  return st;
}

// Takes what `fd` opened for this account alone: it must be of `type` and
// ours, and gets `mode`.
void Claim(const Fd& fd, const std::filesystem::path& path, mode_t type, mode_t mode,
           const char* kind, const std::string& source) {
  const struct stat st = CheckOurs(fd, path, type, kind, source);
  if ((st.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0) {
    throw FileFailure(source, "cannot make owner-only", path.string(), errno);
  }
}

bool OursOrTheSuperusers(uid_t owner) { return owner == ::geteuid() || owner == 0; }

}  // namespace

Fd OpenOwnerOnlyFile(const std::filesystem::path& path, const std::string& source) {
  // O_NONBLOCK: a FIFO in the file's place would otherwise hold the open
  // until someone writes to it. A regular file ignores the flag.
  Fd fd = Fd::Open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, kFileMode);
  if (!fd.valid()) FailOpen(path, errno, "regular file", source);
  Claim(fd, path, S_IFREG, kFileMode, "regular file", source);
  return fd;
}

void MakeOwnerOnlyFolder(const std::filesystem::path& path, const std::string& source) {
  if (const int e = MakeOneFolder(path, kFolderMode); e != 0 && e != EEXIST) {
    throw FileFailure(source, "cannot make", path.string(), e);
  }
  // Looked at through a descriptor, so the folder checked is the folder
  // whose mode is set.
  const Fd fd = Fd::Open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) FailOpen(path, errno, "folder", source);
  Claim(fd, path, S_IFDIR, kFolderMode, "folder", source);
}

Fd OpenOwnFileToRead(const std::filesystem::path& path, const std::string& source) {
  Fd fd = Fd::Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) {
    if (errno == ENOENT) return fd;
    FailOpen(path, errno, "regular file", source);
  }
  CheckOurs(fd, path, S_IFREG, "regular file", source);
  return fd;
}

Fd OpenPlacedFile(const std::filesystem::path& path, int flags, mode_t mode,
                  const std::string& source) {
  Fd fd = Fd::Open(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (!fd.valid()) {
    if (errno == ENOENT && !(flags & O_CREAT)) return fd;
    FailOpen(path, errno, "regular file", source);
  }
  if (CheckType(fd, path, S_IFREG, "regular file", source).st_nlink != 1) {
    throw Failure(err::kPathFileAccess, source,
                  path.string() + " has another name (a hard link), which is not written through");
  }
  return fd;
}

bool OwnerOnlySocketThere(const std::filesystem::path& path, const std::string& source) {
  // A folder that others may write to keeps a file of ours in place only
  // with the sticky bit: without it, another account could swap the
  // socket after it was looked at.
  const std::filesystem::path folder = path.parent_path();
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) {
    throw FileFailure(source, "cannot look at", folder.string(), errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    throw Failure(err::kPathFileAccess, source, folder.string() + " is not a folder");
  }
  const bool open_to_others = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if ((st.st_uid != 0 && st.st_uid != ::geteuid()) ||
      (open_to_others && (st.st_mode & S_ISVTX) == 0)) {
    throw Failure(err::kPermissionDenied, source,
                  folder.string() + " lets other accounts replace what is in it (user " +
                      std::to_string(st.st_uid) + ", mode " + OctalMode(st.st_mode) + ")");
  }

  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw FileFailure(source, "cannot look at", path.string(), errno);
  }
  if (S_ISLNK(st.st_mode)) {
    throw Failure(err::kPathFileAccess, source,
                  path.string() + " is a symbolic link, which is not followed");
  }
  if (!S_ISSOCK(st.st_mode)) {
    throw Failure(err::kPathFileAccess, source, path.string() + " is not a socket");
  }
  if (st.st_uid != ::geteuid()) {
    throw Failure(
        err::kPermissionDenied, source,
        path.string() + " belongs to another account (user " + std::to_string(st.st_uid) + ")");
  }
  if ((st.st_mode & 077) != 0) {
    throw Failure(
        err::kPermissionDenied, source,
        path.string() + " is open to other accounts (mode " + OctalMode(st.st_mode) + ")");
  }
  return true;
}

std::filesystem::path ResolveFolderOthersCannotMove(const std::filesystem::path& path,
                                                    const std::string& source) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(path, ec);
  if (ec) throw FileFailure(source, "cannot look at", path.string(), ec.value());
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    throw FileFailure(source, "cannot look at", folder.string(), errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    throw Failure(err::kPathFileAccess, source, folder.string() + " is not a folder");
  }
  // Up from the folder: whoever may write a folder on the way may put a
  // name of their own in the place of the one below it.
  uid_t below = st.st_uid;
  for (std::filesystem::path p = folder; p.has_relative_path(); p = p.parent_path()) {
    const std::filesystem::path holder = p.parent_path();
    struct stat h;
    if (::lstat(holder.c_str(), &h) != 0) {
      throw FileFailure(source, "cannot look at", holder.string(), errno);
    }
    const bool others_write = (h.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky_keeps = (h.st_mode & S_ISVTX) != 0 && OursOrTheSuperusers(below);
    if (!OursOrTheSuperusers(h.st_uid) || (others_write && !sticky_keeps)) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(h.st_mode & 07777));
      throw Failure(err::kPermissionDenied, source,
                    holder.string() + " may be changed by another account (owner user " +
                        std::to_string(h.st_uid) + ", mode " + mode +
                        "), which could put something else in the place of " + folder.string());
    }
    below = h.st_uid;
  }
  return folder;
}

}  // namespace velmori
