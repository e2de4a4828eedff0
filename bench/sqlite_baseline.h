#ifndef VELMORI_BENCH_SQLITE_BASELINE_H_
#define VELMORI_BENCH_SQLITE_BASELINE_H_

// What the engine alone needs for the row reads and writes of one hourly
// run, written straight against its C interface: the floor below which no
// database layer can bring the run.

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace velmori::bench {

struct BaselineWork {
  int64_t rows_read = 0;
  int64_t writes = 0;  // statements that wrote, each its own transaction
};

// On the plant's files, the reads and writes of the run of the hour ending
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
// The databases are opened as the database layer opens them (WAL journal,
// synchronous=NORMAL, no transactions), so every write is its own commit.
//
// Meant to go just before the run of the same hour. Every write changes its
// row, as the run's do (a write of the bytes a page already holds costs the
// engine almost nothing): the cells and summaries get "0.0", which the run
// then overwrites with its own values, and the counter memory keeps its
// reading with a read time within the hour before, so the run still takes
// that reading as its previous one. The run then finds the rows it would
// have found and changes every one of them.
BaselineWork RunSqliteBaseline(const std::string& master_path, const std::string& data_path,
                               DateTime slot_end);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_SQLITE_BASELINE_H_
