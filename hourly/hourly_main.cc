// 集計: aggregates one hour into the daily table and rolls it up.
#include "core/log/error_log.h"
#include "hourly/hourly_run.h"
#include "platform/process/spawn.h"
#include "platform/process/stop_signal.h"

int main(int argc, char** argv) {
  // Before the running flag can go up: a stop must take it down again.
  velmori::CatchStopSignals();
  velmori::SetProgramName("集計");
  return velmori::RunHourlyAggregation(velmori::CommandLineArgument(argc, argv));
}
