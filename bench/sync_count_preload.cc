// Put before the C library of a benchmark's child process (LD_PRELOAD):
// counts its fsync and fdatasync calls, as sync_count.cc counts the
// benchmark's own, and writes the count at the process's end to the file
// VELMORI_SYNC_COUNT_FILE names.

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long long> syncs{0};

using SyncCall = int (*)(int);

SyncCall Next(const char* name) { return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name)); }

struct CountAtExit {
  ~CountAtExit() {
    const char* path = std::getenv("VELMORI_SYNC_COUNT_FILE");
    if (path == nullptr) return;
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%lld\n", syncs.load());
      std::fclose(f);
    }
  }
} count_at_exit;

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncCall next = Next("fsync");
  ++syncs;
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncCall next = Next("fdatasync");
  ++syncs;
  return next(fd);
}
