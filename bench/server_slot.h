#ifndef VELMORI_BENCH_SERVER_SLOT_H_
#define VELMORI_BENCH_SERVER_SLOT_H_

#include <cstdint>
#include <string>

#include "interval/interval_build.h"
#include "platform/text/datetime.h"

namespace velmori::bench {

// The interval program's passes for the slot ending at `end`, in the order
// the program runs them, on two sessions of the server at `uri`, without
// the run's frame (running flag, single-instance lock). Throws what the
// passes throw.
void RunIntervalSlotOnServer(const std::string& uri, const IntervalBuild& build, DateTime end,
                             int16_t retention_years);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_SERVER_SLOT_H_
