#include "platform/files/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace velmori {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// A process id as Create writes it: decimal digits, no leading zero.
bool ParsePid(std::string_view text, pid_t* pid) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *pid = static_cast<pid_t>(value);
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A process of another account still counts as alive.
bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

WholeFile::~WholeFile() {
  if (!temp_.empty() && !placed_) ::unlink(temp_.c_str());
}

int WholeFile::Create(const std::filesystem::path& path, mode_t mode) {
  static std::atomic<unsigned> counter{0};
  // A name of its own per process and call, hidden from whoever lists the
  // folder; one left by a crash is never taken for another.
  const std::string prefix = "." + path.filename().string() + "." + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path temp =
        FolderOf(path) / (prefix + "." + std::to_string(counter.fetch_add(1)) + ".tmp");
    fd_ = Fd::Open(temp, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd_.valid()) {
      temp_ = temp;
      return SetMode(fd_.get(), mode);
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void SyncFolder(const std::filesystem::path& path) {
  Fd folder = Fd::Open(FolderOf(path), O_RDONLY | O_DIRECTORY);
  if (folder.valid()) ::fsync(folder.get());
}

int WholeFile::Write(std::string_view bytes) { return WriteAll(fd_.get(), bytes); }

int WholeFile::Replace(const std::filesystem::path& target, Inherit inherit) {
  if (!fd_.valid()) return EBADF;
  struct stat old;
  const bool there = ::lstat(target.c_str(), &old) == 0;
  if (!there && errno != ENOENT) return errno;
  // A link at the target is replaced as a name: what it leads to is
  // neither asked nor written, and passes nothing on.
  if (there && !S_ISLNK(old.st_mode)) {
    // The superuser passes access() alone, so the mode is asked too. A
    // folder is left to the rename, which refuses it.
    if (!S_ISDIR(old.st_mode) &&
        ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
      return EACCES;
    }
    if (inherit == Inherit::kModeAndOwner) {
      if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd_.get(), old.st_uid, old.st_gid) != 0) {
          // Only the superuser may give a file away; the mode still holds.
        }
      }
      if (::fchmod(fd_.get(), old.st_mode & 07777) != 0) return errno;
    }
  }
  if (const int e = Finish(); e != 0) return e;
  if (::rename(temp_.c_str(), target.c_str()) != 0) return errno;
  placed_ = true;
  SyncFolder(target);
  return 0;
}

int WholeFile::Finish() {
  if (::fsync(fd_.get()) != 0) return errno;
  return fd_.Close();
}

int WholeFile::Place(const std::filesystem::path& path) {
  if (fd_.valid()) {
    if (const int e = Finish(); e != 0) return e;
  }
  // A hard link never replaces; where the file system has none, a rename
  // that may not replace does the same.
  if (::link(temp_.c_str(), path.c_str()) == 0) {
    ::unlink(temp_.c_str());
  } else if (errno == EEXIST) {
    return EEXIST;
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    return errno;
  }
  placed_ = true;
  SyncFolder(path);
  return 0;
}

int WriteFileWhole(const std::filesystem::path& target, std::string_view bytes,
                   mode_t new_file_mode, WholeFile::Inherit inherit) {
  WholeFile file;
  int e = file.Create(target, new_file_mode);
  if (e == 0) e = file.Write(bytes);
  if (e == 0) e = file.Replace(target, inherit);
  return e;
}

int OverwriteInPlace(const std::filesystem::path& target, const struct stat& read, off_t offset,
                     std::string_view bytes) {
  if (offset < 0) return EINVAL;
  if (!bytes.empty() && offset / kAtomicSectorBytes !=
                            (offset + static_cast<off_t>(bytes.size()) - 1) / kAtomicSectorBytes) {
    return EINVAL;
  }
  Fd fd = Fd::Open(target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) return errno == ELOOP ? ESTALE : errno;
  struct stat now;
  if (::fstat(fd.get(), &now) != 0) return errno;
  if (!S_ISREG(now.st_mode) || now.st_dev != read.st_dev || now.st_ino != read.st_ino ||
      now.st_size != read.st_size) {
    return ESTALE;
  }
  // The superuser opens a file without write permission all the same.
  if ((now.st_mode & 0222) == 0) return EACCES;
  if (const int e = WriteAllAt(fd.get(), bytes, offset); e != 0) return e;
  if (::fdatasync(fd.get()) != 0) return errno;
  return fd.Close();
}

int RemoveOrphanedTemporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view name)>& mine) {
  Fd dir = Fd::Open(folder, O_RDONLY | O_DIRECTORY);
  if (!dir.valid()) return 0;
  const int listing = ::dup(dir.get());
  if (listing < 0) return 0;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    // ".NAME.PID.N.tmp"
    std::string_view name = entry->d_name;
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) continue;
    std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
    const size_t counter_dot = rest.rfind('.');
    if (counter_dot == std::string_view::npos || !AllDigits(rest.substr(counter_dot + 1))) {
      continue;
    }
    rest = rest.substr(0, counter_dot);
    const size_t pid_dot = rest.rfind('.');
    pid_t pid = 0;
    if (pid_dot == std::string_view::npos || pid_dot == 0 ||
        !ParsePid(rest.substr(pid_dot + 1), &pid)) {
      continue;
    }
    if (pid == ::getpid() || ProcessAlive(pid) || !mine(rest.substr(0, pid_dot))) continue;
    struct stat st;
    if (::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      continue;
    }
    if (::unlinkat(dir.get(), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

}  // namespace velmori
