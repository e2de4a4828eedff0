// fivecount and halfcount: one slot into the 5-minute or 30-minute table,
// then the next program of the chain. Built once per interval.
#include <string>

#include "core/log/error_log.h"
#include "interval/interval_build.h"
#include "interval/interval_run.h"
#include "platform/process/spawn.h"
#include "platform/process/stop_signal.h"

int main(int argc, char** argv) {
  // Before the running flag can go up: a stop must take it down again.
  velmori::CatchStopSignals();
  const velmori::IntervalBuild& build = velmori::IntervalBuildFor(VELMORI_INTERVAL_MINUTES);
  velmori::SetProgramName(std::string(build.program));
  // The next program of the chain catches a stop first thing: one that
  // comes before then is held for it, so its run still ends as a stop,
  // logged with its slot, never killed without a trace.
  const auto start_next = [](const std::string& command_line) {
    return velmori::StartProgram(command_line, velmori::StopsAtStart::kHeldUntilCaught);
  };
  return velmori::RunIntervalAggregation(build, velmori::CommandLineArgument(argc, argv),
                                         start_next);
}
