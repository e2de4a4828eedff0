// powercut_fs FOLDER: a pass-through file system mounted over FOLDER itself
// (it keeps a handle on the folder from before the mount), which remembers
// what a power cut would take back: every write, truncation and name
// change that was not yet synced. The tests drive it through standard
// input and output (testsupport/power_cut.h), one command a line:
//
//   count        the number of changes so far (writes, truncations, name
//                changes and syncs), answered "count N"
//   arm N        refuse every change after the N-th with EIO, as a disk
//                without power would; "frozen" is written when that
//                happens
//   cut SEED K   take back what was not synced, answered "cut ..." with
//                what was undone. K 0 takes back all of it; K 1 lets the
//                disk keep any part of it, drawn from SEED so that the
//                same cut can be replayed: each 512-byte sector that an
//                unsynced write or truncation touched holds its synced
//                bytes or its latest ones (a page kept in part is torn at
//                a sector), and the file has its synced size or its
//                latest one, a sector past the synced end that is not
//                kept reading as zeros. A name change stays only once every folder
//                it changed has been synced since: a sync of one folder
//                keeps nothing of another's, its subfolders' or its
//                parent's. A folder made and not kept takes everything
//                beneath it along.
//
// SIGTERM or the end of standard input unmounts it. The file system is
// served by one thread, so changes are counted in the order they happen.

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where removed names wait until their removal is durable, so that a cut
// can give them back. Hidden from the mount.
constexpr const char* kSpare = ".powercut-spare";

// What a disk writes whole or not at all.
constexpr off_t kSector = 512;

// A change to a file's bytes, with what it replaced.
struct DataUndo {
  off_t written = 0;  // where the change began
  off_t length = 0;   // how many bytes it changed
  off_t offset = 0;
  std::string before;  // the bytes from offset that the change overwrote
  off_t size_before = 0;
};

// The unsynced changes to one file, oldest first.
struct FileLog {
  int fd = -1;  // read and write, whatever name the file has by then
  uint64_t first = 0;
  std::vector<DataUndo> undo;
};

// A folder as the underlying file system knows it, whatever its name by
// the time it is synced.
using FolderId = std::pair<dev_t, ino_t>;

// A name change and how to take it back.
struct NameUndo {
  enum Kind { kCreated, kRenamed } kind = kCreated;
  std::string path;   // created, or renamed to
  std::string from;   // renamed from; empty for a removal into the spare folder
  std::string spare;  // what the change moved aside, to be put back at `path`
  bool folder = false;
  std::set<FolderId> unsynced;  // the folders it changed that no sync has kept yet
};

struct State {
  std::mutex mutex;
  int root = -1;
  int spare = -1;
  uint64_t changes = 0;
  uint64_t armed = 0;  // 0: never freeze
  bool frozen = false;
  uint64_t sequence = 0;
  uint64_t spare_names = 0;
  std::map<ino_t, FileLog> files;
  std::vector<NameUndo> names;
};

State state;

// "/a/b" as a path relative to the folder's handle.
std::string Rel(const char* path) {
  while (*path == '/') ++path;
  return *path == '\0' ? "." : path;
}

bool Hidden(const char* path) {
  const std::string rel = Rel(path);
  return rel == kSpare || rel.starts_with(std::string(kSpare) + "/");
}

// Counts a change; false (and the change refused) once the disk has lost
// its power.
bool Change() {
  if (state.frozen) return false;
  ++state.changes;
  if (state.armed != 0 && state.changes >= state.armed) {
    state.frozen = true;
    std::cout << "frozen" << std::endl;
  }
  return true;
}

#define CHANGE_OR_EIO \
  if (!Change()) return -EIO

int Errno(int r) { return r < 0 ? -errno : r; }

FileLog* LogOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return nullptr;
  auto [it, added] = state.files.try_emplace(st.st_ino);
  if (added) {
    it->second.fd = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC);
    it->second.first = ++state.sequence;
    if (it->second.fd < 0) {
      state.files.erase(it);
      return nullptr;
    }
  }
  return &it->second;
}

// Keeps what the bytes [offset, offset + length) of the file and its size
// are before a change to them.
int RememberBytes(int fd, off_t offset, off_t length) {
  FileLog* log = LogOf(fd);
  if (log == nullptr) return -EIO;
  struct stat st;
  if (fstat(log->fd, &st) != 0) return -errno;
  DataUndo undo;
  undo.written = offset;
  undo.length = length;
  undo.offset = std::min(offset, st.st_size);
  undo.size_before = st.st_size;
  const off_t end = std::min(offset + length, st.st_size);
  if (end > undo.offset) {
    undo.before.resize(end - undo.offset);
    if (pread(log->fd, undo.before.data(), undo.before.size(), undo.offset) !=
        static_cast<ssize_t>(undo.before.size())) {
      return -EIO;
    }
  }
  log->undo.push_back(std::move(undo));
  return 0;
}

void Synced(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  auto it = state.files.find(st.st_ino);
  if (it == state.files.end()) return;
  close(it->second.fd);
  state.files.erase(it);
}

std::string SpareName() { return std::to_string(++state.spare_names); }

// Moves `rel` into the spare folder; its new name there, or empty.
std::string MoveAside(const std::string& rel) {
  const std::string name = SpareName();
  if (renameat(state.root, rel.c_str(), state.spare, name.c_str()) != 0) return "";
  return name;
}

void RemoveSpare(const std::string& name) {
  const std::filesystem::path path = "/proc/self/fd/" + std::to_string(state.spare) + "/" + name;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The folder that holds `rel`, or nothing when it cannot be looked at.
std::set<FolderId> FolderOf(const std::string& rel) {
  const std::string::size_type slash = rel.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : rel.substr(0, slash);
  struct stat st;
  if (fstatat(state.root, folder.c_str(), &st, 0) != 0) return {};
  return {{st.st_dev, st.st_ino}};
}

// A sync of the folder open as `fd`: the name changes in it are kept
// once every other folder they changed is synced too.
void NamesSynced(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  std::vector<NameUndo> pending;
  for (NameUndo& n : state.names) {
    n.unsynced.erase({st.st_dev, st.st_ino});
    if (!n.unsynced.empty()) {
      pending.push_back(std::move(n));
    } else if (!n.spare.empty()) {
      RemoveSpare(n.spare);
    }
  }
  state.names = std::move(pending);
}

int Getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (fi != nullptr) return Errno(fstat(fi->fh, st));
  if (Hidden(path)) return -ENOENT;
  return Errno(fstatat(state.root, Rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask) {
  std::lock_guard lock(state.mutex);
  if (Hidden(path)) return -ENOENT;
  return Errno(faccessat(state.root, Rel(path).c_str(), mask, 0));
}

int Readlink(const char* path, char* buf, size_t size) {
  std::lock_guard lock(state.mutex);
  const ssize_t n = readlinkat(state.root, Rel(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int Opendir(const char* path, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (Hidden(path)) return -ENOENT;
  const int fd = openat(state.root, Rel(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = fd;
  return 0;
}

// The whole folder at once (offset 0 to the filler): it is read through a
// copy of the folder's handle, from its start.
int Readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags) {
  std::lock_guard lock(state.mutex);
  const int fd = openat(static_cast<int>(fi->fh), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -errno;
  }
  struct stat here, top;
  const bool at_top = fstat(static_cast<int>(fi->fh), &here) == 0 && fstat(state.root, &top) == 0 &&
                      here.st_ino == top.st_ino && here.st_dev == top.st_dev;
  while (const dirent* e = readdir(dir)) {
    if (at_top && std::strcmp(e->d_name, kSpare) == 0) continue;
    struct stat st {};
    st.st_ino = e->d_ino;
    st.st_mode = static_cast<mode_t>(e->d_type) << 12;
    if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  closedir(dir);
  return 0;
}

int Releasedir(const char*, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

// Records a name made at `rel` (a file, folder, link).
void Created(const std::string& rel, bool folder) {
  state.names.push_back({NameUndo::kCreated, rel, "", "", folder, FolderOf(rel)});
}

int Mknod(const char* path, mode_t mode, dev_t dev) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  if (mknodat(state.root, Rel(path).c_str(), mode, dev) != 0) return -errno;
  Created(Rel(path), false);
  return 0;
}

int Mkdir(const char* path, mode_t mode) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  if (mkdirat(state.root, Rel(path).c_str(), mode) != 0) return -errno;
  Created(Rel(path), true);
  return 0;
}

int Symlink(const char* target, const char* path) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  if (symlinkat(target, state.root, Rel(path).c_str()) != 0) return -errno;
  Created(Rel(path), false);
  return 0;
}

int Link(const char* from, const char* to) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  if (linkat(state.root, Rel(from).c_str(), state.root, Rel(to).c_str(), 0) != 0) return -errno;
  Created(Rel(to), false);
  return 0;
}

// A removal moves the name aside, so that a cut can put it back.
int Remove(const char* path, bool folder) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  const std::string rel = Rel(path);
  struct stat st;
  if (fstatat(state.root, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  if (folder != S_ISDIR(st.st_mode)) return folder ? -ENOTDIR : -EISDIR;
  if (folder) {
    // Only an empty folder goes.
    const int fd = openat(state.root, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) return -EIO;
    int entries = 0;
    while (const dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++entries;
    }
    closedir(dir);
    if (entries > 0) return -ENOTEMPTY;
  }
  std::set<FolderId> changed = FolderOf(rel);
  const std::string spare = MoveAside(rel);
  if (spare.empty()) return -errno;
  state.names.push_back({NameUndo::kRenamed, rel, "", spare, folder, std::move(changed)});
  return 0;
}

int Unlink(const char* path) { return Remove(path, false); }
int Rmdir(const char* path) { return Remove(path, true); }

int Rename(const char* from, const char* to, unsigned int flags) {
  std::lock_guard lock(state.mutex);
  if (flags & ~RENAME_NOREPLACE) return -EINVAL;
  CHANGE_OR_EIO;
  const std::string a = Rel(from), b = Rel(to);
  struct stat sa, sb;
  if (fstatat(state.root, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  std::string spare;
  if (fstatat(state.root, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0) {
    if (flags & RENAME_NOREPLACE) return -EEXIST;
    if (sa.st_ino == sb.st_ino) return 0;  // two names of one file: nothing to do
    if (S_ISDIR(sa.st_mode) != S_ISDIR(sb.st_mode)) {
      return S_ISDIR(sb.st_mode) ? -EISDIR : -ENOTDIR;
    }
    spare = MoveAside(b);
    if (spare.empty()) return -errno;
  }
  if (renameat(state.root, a.c_str(), state.root, b.c_str()) != 0) {
    const int e = errno;
    if (!spare.empty()) renameat(state.spare, spare.c_str(), state.root, b.c_str());
    return -e;
  }
  std::set<FolderId> changed = FolderOf(a);
  changed.merge(FolderOf(b));
  state.names.push_back({NameUndo::kRenamed, b, a, spare, S_ISDIR(sa.st_mode) != 0, changed});
  return 0;
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (fi != nullptr) return Errno(fchmod(fi->fh, mode));
  return Errno(fchmodat(state.root, Rel(path).c_str(), mode, 0));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (fi != nullptr) return Errno(fchown(fi->fh, uid, gid));
  return Errno(fchownat(state.root, Rel(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (fi != nullptr) return Errno(futimens(fi->fh, tv));
  return Errno(utimensat(state.root, Rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  int fd = fi != nullptr ? static_cast<int>(fi->fh) : -1;
  int own = -1;
  if (fd < 0) {
    own = fd = openat(state.root, Rel(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
  }
  struct stat st;
  int r = fstat(fd, &st) != 0 ? -errno : 0;
  if (r == 0 && size < st.st_size) r = RememberBytes(fd, size, st.st_size - size);
  if (r == 0 && size > st.st_size) r = RememberBytes(fd, st.st_size, 0);
  if (r == 0) r = Errno(ftruncate(fd, size));
  if (own >= 0) close(own);
  return r;
}

// Whether writes through this handle are durable at once.
bool SyncWrites(const fuse_file_info* fi) { return (fi->flags & (O_SYNC | O_DSYNC)) != 0; }

int Open(const char* path, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  if (Hidden(path)) return -ENOENT;
  const int flags = fi->flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NOCTTY);
  const int fd = openat(state.root, Rel(path).c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = fd;
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  const std::string rel = Rel(path);
  struct stat st;
  const bool existed = fstatat(state.root, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  const int fd =
      openat(state.root, rel.c_str(), (fi->flags | O_CREAT | O_CLOEXEC) & ~O_TRUNC, mode);
  if (fd < 0) return -errno;
  if (!existed) Created(rel, false);
  fi->fh = fd;
  if (existed && (fi->flags & O_TRUNC)) {
    int r = RememberBytes(fd, 0, st.st_size);
    if (r == 0) r = Errno(ftruncate(fd, 0));
    if (r != 0) {
      close(fd);
      return r;
    }
  }
  return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = pread(fi->fh, buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  const int fd = static_cast<int>(fi->fh);
  if (fi->flags & O_APPEND) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -errno;
    offset = st.st_size;
  }
  if (!SyncWrites(fi)) {
    if (const int r = RememberBytes(fd, offset, static_cast<off_t>(size)); r != 0) return r;
  }
  const ssize_t n = (fi->flags & O_APPEND) ? write(fd, buf, size) : pwrite(fd, buf, size, offset);
  if (n < 0) return -errno;
  // Undone, an earlier write could overwrite this durable one.
  if (SyncWrites(fi)) Synced(fd);
  return static_cast<int>(n);
}

int Statfs(const char*, struct statvfs* st) { return Errno(fstatvfs(state.root, st)); }

int Flush(const char*, fuse_file_info*) { return 0; }

int Release(const char*, fuse_file_info* fi) {
  close(fi->fh);
  return 0;
}

int Fsync(const char*, int datasync, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  const int fd = static_cast<int>(fi->fh);
  if ((datasync ? fdatasync(fd) : fsync(fd)) != 0) return -errno;
  Synced(fd);
  return 0;
}

int Fsyncdir(const char*, int, fuse_file_info* fi) {
  std::lock_guard lock(state.mutex);
  CHANGE_OR_EIO;
  NamesSynced(static_cast<int>(fi->fh));
  return 0;
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->nullpath_ok = 1;
  // A removed file's handles stay on the file itself, not on a hidden name.
  cfg->hard_remove = 1;
  // Nothing changes the folder behind the mount's back: the programs'
  // files may stay cached from one start to the next.
  cfg->kernel_cache = 1;
  return nullptr;
}

// Takes back what was not synced: the files' bytes first, through their
// own handles, then the name changes, newest first.
std::string Cut(uint64_t seed, bool keep_some) {
  std::mt19937_64 random(seed);
  std::vector<FileLog*> logs;
  for (auto& [ino, log] : state.files) logs.push_back(&log);
  std::sort(logs.begin(), logs.end(), [](auto* a, auto* b) { return a->first < b->first; });
  size_t dropped = 0, sectors_kept = 0, failed = 0;
  for (FileLog* log : logs) {
    // The latest bytes of every sector a change touched, before they are
    // taken back.
    std::map<off_t, std::string> latest;
    struct stat st;
    if (fstat(log->fd, &st) != 0) ++failed;
    const off_t latest_size = st.st_size;
    if (keep_some) {
      for (const DataUndo& u : log->undo) {
        for (off_t at = u.written / kSector * kSector; at < u.written + u.length; at += kSector) {
          latest.emplace(at, "");
        }
      }
      for (auto& [at, bytes] : latest) {
        bytes.resize(std::max<off_t>(0, std::min(kSector, latest_size - at)));
        if (pread(log->fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
          ++failed;
        }
      }
    }
    for (size_t i = log->undo.size(); i-- > 0;) {
      const DataUndo& u = log->undo[i];
      if (ftruncate(log->fd, u.size_before) != 0) ++failed;
      if (!u.before.empty() && pwrite(log->fd, u.before.data(), u.before.size(), u.offset) !=
                                   static_cast<ssize_t>(u.before.size())) {
        ++failed;
      }
      ++dropped;
    }
    if (keep_some) {
      const off_t synced_size = log->undo.empty() ? latest_size : log->undo.front().size_before;
      const off_t size = random() % 2 ? latest_size : synced_size;
      if (ftruncate(log->fd, size) != 0) ++failed;
      for (const auto& [at, bytes] : latest) {
        if (random() % 2 == 0 || at >= size) continue;
        const size_t n = std::min<off_t>(bytes.size(), size - at);
        if (pwrite(log->fd, bytes.data(), n, at) != static_cast<ssize_t>(n)) ++failed;
        ++sectors_kept;
      }
    }
    close(log->fd);
  }
  state.files.clear();
  const size_t names = state.names.size();
  for (size_t i = names; i-- > 0;) {
    const NameUndo& n = state.names[i];
    if (n.kind == NameUndo::kCreated) {
      if (!n.folder) {
        if (unlinkat(state.root, n.path.c_str(), 0) != 0) ++failed;
        continue;
      }
      // What was written into a folder that is lost goes with it.
      const std::filesystem::path path =
          "/proc/self/fd/" + std::to_string(state.root) + "/" + n.path;
      std::error_code ec;
      if (std::filesystem::remove_all(path, ec) == 0 || ec) ++failed;
      continue;
    }
    if (!n.from.empty() && renameat(state.root, n.path.c_str(), state.root, n.from.c_str()) != 0) {
      ++failed;
    }
    if (!n.spare.empty() &&
        renameat(state.spare, n.spare.c_str(), state.root, n.path.c_str()) != 0) {
      ++failed;
    }
  }
  state.names.clear();
  return "cut writes_undone=" + std::to_string(dropped) +
         " sectors_kept=" + std::to_string(sectors_kept) +
         " names_undone=" + std::to_string(names) + " failed=" + std::to_string(failed);
}

void Control() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::lock_guard lock(state.mutex);
    if (line == "count") {
      std::cout << "count " << state.changes << std::endl;
    } else if (line.starts_with("arm ")) {
      state.armed = std::stoull(line.substr(4));
      std::cout << "armed" << std::endl;
    } else if (line.starts_with("cut ")) {
      uint64_t seed = 0;
      int keep = 0;
      std::sscanf(line.c_str(), "cut %lu %d", &seed, &keep);
      state.frozen = true;
      std::cout << Cut(seed, keep != 0) << std::endl;
    } else {
      std::cout << "unknown " << line << std::endl;
    }
  }
  kill(getpid(), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: powercut_fs FOLDER\n";
    return 2;
  }
  // The test that started it may die; the mount must not outlive it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const std::string folder = std::filesystem::absolute(argv[1]).string();
  state.root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state.root < 0) {
    std::cerr << "powercut_fs: " << folder << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder + "/" + kSpare, ignored);
  mkdirat(state.root, kSpare, 0700);
  state.spare = openat(state.root, kSpare, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state.spare < 0) {
    std::cerr << "powercut_fs: " << kSpare << ": " << std::strerror(errno) << "\n";
    return 1;
  }

  fuse_operations ops{};
  ops.getattr = Getattr;
  ops.access = Access;
  ops.readlink = Readlink;
  ops.opendir = Opendir;
  ops.readdir = Readdir;
  ops.releasedir = Releasedir;
  ops.mknod = Mknod;
  ops.mkdir = Mkdir;
  ops.symlink = Symlink;
  ops.unlink = Unlink;
  ops.rmdir = Rmdir;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.truncate = Truncate;
  ops.utimens = Utimens;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = Statfs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.fsyncdir = Fsyncdir;
  ops.init = Init;

  char name[] = "powercut_fs";
  char opt[] = "-o";
  char options[] = "fsname=powercut,subtype=powercut,allow_other";
  char* args_v[] = {name, opt, options, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, args_v);
  // fuse_new puts the arguments it parses into memory of its own, which
  // is the caller's to free once the file system is gone.
  fuse* f = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (f == nullptr) {
    fuse_opt_free_args(&args);
    return 1;
  }
  if (fuse_mount(f, folder.c_str()) != 0) {
    fuse_destroy(f);
    fuse_opt_free_args(&args);
    return 1;
  }
  fuse_set_signal_handlers(fuse_get_session(f));
  // Only the serving thread takes the signals that end it.
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&block, s);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::thread(Control).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  std::cout << "mounted" << std::endl;

  fuse_loop(f);
  fuse_remove_signal_handlers(fuse_get_session(f));
  // A second request to end (its input closed and a signal) must not cut
  // the unmount short.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_IGN);
  fuse_unmount(f);
  fuse_destroy(f);
  fuse_opt_free_args(&args);
  std::filesystem::remove_all(folder + "/" + kSpare, ignored);
  return 0;
}
