// 集計: aggregates one hour into the daily table and rolls it up.
#include "core/error_log.h"
#include "hourly/hourly_run.h"
#include "platform/spawn.h"

int main(int argc, char** argv) {
  velmori::SetProgramName("集計");
  return velmori::RunHourlyAggregation(velmori::CommandLineArgument(argc, argv));
}
