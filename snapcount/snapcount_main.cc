// snapcount: the hour in progress, up to the current minute, into the
// daily, monthly and yearly tables.
#include "core/log/error_log.h"
#include "platform/process/stop_signal.h"
#include "snapcount/snapcount_run.h"

int main() {
  // Before the running flag can go up: a stop must take it down again.
  velmori::CatchStopSignals();
  velmori::SetProgramName("snapcount");
  return velmori::RunCurrentPointAggregation();
}
