#ifndef VELMORI_TOOLS_DEMO_SETUP_PLANT_SCHEDULE_H_
#define VELMORI_TOOLS_DEMO_SETUP_PLANT_SCHEDULE_H_

// Replaying a stretch of a plant's time: the installation's batch programs
// started as the plant's scheduler starts them, each with the clock set
// (VELMORI_NOW) to the moment it would have started.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/spawn.h"
#include "platform/text/datetime.h"

namespace velmori {

// Runs `program` of the installation `folder` with the clock at `now`,
// the optional argument and the extra environment entries ("NAME=value"),
// and waits for it. Returns its exit status; a program that cannot be
// started, or is killed, is a Failure.
int RunProgramAt(const std::filesystem::path& folder, const std::string& program, DateTime now,
                 const std::string& argument = "",
                 const std::vector<std::string>& environment = {});

// Waits until no process runs `program`; a Failure after two minutes.
void WaitUntilEnded(const std::filesystem::path& program);

struct ReplayStep {
  DateTime slot_end;   // the 5-minute slot just done
  int slots_done = 0;  // of slots_total
  int slots_total = 0;
  int hours_done = 0;  // hourly runs so far
};

// The schedule, for every 5-minute slot that ends in [first_slot_end,
// last]: fivecount 20 s after the slot's end, which starts halfcount at
// minutes 0 and 30 (waited for until it ends); and at every full hour the
// hourly 集計 at minute `hourly_minute` ([Nippou] Minute), after that
// halfcount. One program at a time, as on a plant whose runs are short.
// `progress` is told after every slot. A program that ends with a status
// other than 0 is a Failure.
void ReplaySchedule(const std::filesystem::path& folder, DateTime first_slot_end, DateTime last,
                    int hourly_minute, const std::vector<std::string>& environment,
                    const std::function<void(const ReplayStep&)>& progress);

}  // namespace velmori

#endif  // VELMORI_TOOLS_DEMO_SETUP_PLANT_SCHEDULE_H_
