// fivecount and halfcount: one slot into the 5-minute or 30-minute table,
// then the next program of the chain. Built once per interval.
#include <string>

#include "core/error_log.h"
#include "interval/interval_build.h"
#include "interval/interval_run.h"
#include "platform/spawn.h"
#include "platform/stop_signal.h"

int main(int argc, char** argv) {
  // Before the running flag can go up: a stop must take it down again.
  velmori::CatchStopSignals();
  const velmori::IntervalBuild& build = velmori::IntervalBuildFor(VELMORI_INTERVAL_MINUTES);
  velmori::SetProgramName(std::string(build.program));
  return velmori::RunIntervalAggregation(build, velmori::CommandLineArgument(argc, argv),
                                         velmori::StartProgram);
}
