#ifndef VELMORI_HOURLY_HOURLY_RUN_H_
#define VELMORI_HOURLY_HOURLY_RUN_H_

#include <chrono>
#include <string>
#include <vector>

#include "core/config/config_reads.h"
#include "core/periods/business_calendar.h"
#include "core/run/aggregation_run.h"
#include "core/run/run_frame.h"

namespace velmori {

// Settings of one hourly run, as read from the configuration.
struct HourlySettings {
  StorageSettings storage;
  BusinessCalendar calendar;
  // Counters take their previous reading from the raw data file also when
  // the run names no hour: [ZENKAI] FLG is "1".
  bool raw_prev_counter_mode = false;
};

// One run of the hourly aggregation. `argument` is the command line after
// the program name: empty for the hour that has just ended, else the end of
// the hour to aggregate. `pause` is the pause per row of the passes.
// Returns the process exit status: 0 also when the run ended at once (a
// second copy, a client PC), 1 after a failure that was logged.
int RunHourlyAggregation(const std::string& argument, std::chrono::milliseconds pause = kRowPause);

// Where 集計 reads VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> HourlyConfigReads();

}  // namespace velmori

#endif  // VELMORI_HOURLY_HOURLY_RUN_H_
