// snapcount: the hour in progress, up to the current minute, into the
// daily, monthly and yearly tables.
#include "core/error_log.h"
#include "snapcount/snapcount_run.h"

int main() {
  velmori::SetProgramName("snapcount");
  return velmori::RunCurrentPointAggregation();
}
