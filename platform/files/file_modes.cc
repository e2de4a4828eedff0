#include "platform/files/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/fd.h"

namespace velmori {
namespace {

std::filesystem::path ParentOf(std::filesystem::path folder) {
  if (!folder.has_filename()) folder = folder.parent_path();  // "a/b/" names "a/b"
  return folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
}

// MakeOneFolder, saying in *made whether the folder was made, so that a
// failure after the making leaves a folder the caller can take back.
int MakeAndSync(const std::filesystem::path& folder, mode_t mode, bool* made) {
  *made = false;
  if (::mkdir(folder.c_str(), mode) != 0) return errno;
  *made = true;
  // Set through a descriptor, so the folder given the mode is the one just
  // made.
  const Fd fd = Fd::Open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!fd.valid()) return errno;
  if (const int e = SetMode(fd.get(), mode); e != 0) return e;
  const Fd above = Fd::Open(ParentOf(folder), O_RDONLY | O_DIRECTORY);
  if (!above.valid()) return errno;
  return ::fsync(above.get()) == 0 ? 0 : errno;
}

}  // namespace

int SetMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

int MakeOneFolder(const std::filesystem::path& folder, mode_t mode) {
  bool made = false;
  return MakeAndSync(folder, mode, &made);
}

int MakeFolders(const std::filesystem::path& folder, mode_t mode,
                std::vector<std::filesystem::path>* made) {
  std::vector<std::filesystem::path> missing;
  struct stat st;
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    if (::lstat(p.c_str(), &st) == 0) break;
    if (errno != ENOENT) return errno;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  // Outermost first: each folder's parent is synced once the folder is in
  // it, so the whole chain stands after a power cut.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    bool made_it = false;
    const int e = MakeAndSync(*it, mode, &made_it);
    if (made_it && made != nullptr) made->push_back(*it);
    if (e == EEXIST) continue;  // made by another at the same moment: theirs
    if (e != 0) return e;
  }
  return 0;
}

mode_t CopyModeOf(mode_t original_mode) {
  return (original_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 ? kOwnProgramMode : kOwnFileMode;
}

int CopyFileAs(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) {
  const Fd in = Fd::Open(from, O_RDONLY | O_NONBLOCK);
  if (!in.valid()) return errno;
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  Fd out = Fd::Open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0700);
  if (!out.valid()) return errno;
  int e = SetMode(out.get(), mode);
  char buffer[1 << 16];
  for (off_t at = 0; e == 0;) {
    size_t got = 0;
    e = ReadAt(in.get(), buffer, sizeof buffer, at, &got);
    if (e != 0 || got == 0) break;
    e = WriteAll(out.get(), std::string_view(buffer, got));
    at += static_cast<off_t>(got);
  }
  if (e == 0) e = out.Close();
  if (e != 0) ::unlink(to.c_str());
  return e;
}

}  // namespace velmori
