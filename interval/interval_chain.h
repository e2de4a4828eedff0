#ifndef VELMORI_INTERVAL_INTERVAL_CHAIN_H_
#define VELMORI_INTERVAL_INTERVAL_CHAIN_H_

// Which program a finished interval run starts: fivecount starts halfcount
// for the slots ending on minute 0 or 30, with that slot; halfcount started
// without an argument starts 集計 at the full hours.

#include <optional>
#include <string>

#include "interval/interval_build.h"

namespace velmori {

// The command line of the program to start, such as
// "halfcount 2024/01/05 10:30:00" or "集計", or nothing.
std::optional<std::string> ChainCommandLine(const IntervalBuild& build, const IntervalSlot& slot,
                                            bool had_argument);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_CHAIN_H_
