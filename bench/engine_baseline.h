#ifndef VELMORI_BENCH_ENGINE_BASELINE_H_
#define VELMORI_BENCH_ENGINE_BASELINE_H_

// What the engine alone needs for the row reads and writes of one hourly
// run, written straight against its C interface (SQLite's, or libpq for a
// server): what the run would cost without its database layer, and with
// fewer commits what no run can beat.

#include <cstdint>
#include <string>

#include "bench/baseline_target.h"
#include "platform/text/datetime.h"

namespace velmori::bench {

struct BaselineWork {
  int64_t rows_read = 0;
  int64_t writes = 0;  // statements that wrote
};

// How the writes are committed.
enum class BaselineCommits {
  // As the run commits, with the durability it promises: the hour pass and
  // the roll-ups in groups of kRowsPerWriteGroup rows, a group's counter
  // memory committed (and synced) in one transaction of the master
  // database before the group's cells; the purges each on its own.
  kGroups,
  // The floor: everything in one transaction per database.
  kOneTransaction,
};

// On the plant's databases, the reads and writes of the run of the hour ending
// at `slot_end`:
//  - the tag master in TAG order, the business day's D_DDAT rows and the
//    counter memory;
//  - per collected tag one UPDATE of its day row (the hour's cell and the
//    four summaries; an INSERT when it has none), and per counter one
//    UPDATE of its memory row;
//  - the month roll-up: the month's D_MDAT rows and the day's D_DDAT rows
//    read, one write per day row; the year roll-up the same from D_MDAT
//    into D_YDAT;
//  - the three purge deletes.
// Files are opened as the run has them: WAL journal, the data database
// synchronous=NORMAL, the master database synchronous=FULL (a commit of the
// counter memory is synced before the cells that follow it). A server's
// schemas are two sessions, as the run has them.
//
// Meant to go just before the run of the same hour, the two forms one after
// the other. Every write changes its row, as the run's do (a write of the
// bytes a page already holds costs the engine almost nothing): the cells
// and summaries get "0.0" (groups) or "0.1" (one transaction), which the
// run then overwrites with its own values, and the counter memory keeps
// its reading with a read time within the hour before, so the run still
// takes that reading as its previous one. The run then finds the rows it
// would have found and changes every one of them.
BaselineWork RunEngineBaseline(const BaselineTarget& target, DateTime slot_end,
                               BaselineCommits commits);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_ENGINE_BASELINE_H_
