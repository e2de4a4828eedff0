#ifndef VELMORI_BENCH_SYNC_COUNT_H_
#define VELMORI_BENCH_SYNC_COUNT_H_

// The syncs this process has asked of the disk (fsync and fdatasync, by
// the database engine and by the programs' own files alike): each one
// waits for the disk, and on a disk that really flushes they cost more
// than everything else a run does.

#include <cstdint>

namespace velmori::bench {

int64_t SyncsSoFar();

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_SYNC_COUNT_H_
