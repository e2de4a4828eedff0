#include "bench/sync_count.h"

#include <dlfcn.h>

#include <atomic>

namespace velmori::bench {
namespace {

std::atomic<int64_t> syncs{0};

using SyncCall = int (*)(int);

SyncCall Next(const char* name) { return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name)); }

}  // namespace

int64_t SyncsSoFar() { return syncs.load(); }

}  // namespace velmori::bench

// These take the place of the C library's calls in the whole process (the
// shared engine library included: the benchmark exports them), count, and
// pass on.
extern "C" int fsync(int fd) {
  static const velmori::bench::SyncCall next = velmori::bench::Next("fsync");
  ++velmori::bench::syncs;
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const velmori::bench::SyncCall next = velmori::bench::Next("fdatasync");
  ++velmori::bench::syncs;
  return next(fd);
}
