#ifndef VELMORI_INTERVAL_INTERVAL_RUN_H_
#define VELMORI_INTERVAL_INTERVAL_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "core/config/config_reads.h"
#include "interval/interval_build.h"

namespace velmori {

// Starts a program of the installation by its command line; false when it
// could not be started. StartProgram in the programs, a recorder in tests.
using ProgramStarter = std::function<bool(const std::string& command_line)>;

// One run of the build's interval aggregation. `argument` is the command
// line after the program name: empty for the slot ending at the clock's
// current minute, else the slot's end. When the main phase (the data
// database written and purged) succeeded, the next program of the chain is
// started through `start`, also after a failure of the optional backup
// phase. Returns the exit status: 0 also when the run ended at once (a
// second copy, a client PC), 1 after a failure that was logged.
int RunIntervalAggregation(const IntervalBuild& build, const std::string& argument,
                           const ProgramStarter& start);

// Where fivecount and halfcount read VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> IntervalConfigReads();

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_RUN_H_
