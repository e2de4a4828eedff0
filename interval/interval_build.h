#ifndef VELMORI_INTERVAL_INTERVAL_BUILD_H_
#define VELMORI_INTERVAL_INTERVAL_BUILD_H_

// The 5-minute and the 30-minute program are one source built twice. All
// that differs between them is in one table, keyed by the interval N, and
// in the slot rules below that read it.

#include <cstdint>
#include <string_view>

#include "platform/text/datetime.h"

namespace velmori {

struct IntervalBuild {
  int minutes;                           // N: the raw readers' window
  std::string_view program;              // the program's own name
  std::string_view table;                // D_5DAT or D_30DAT
  bool slot_on_half_hour;                // slot end rounded down to hh:00 / hh:30
  std::string_view main_phase_text;      // failure text up to the data purge
  std::string_view backup_phase_text;    // failure text from there on
  std::string_view raw_failure_message;  // a raw reading that failed
  // The chain: the program started at the end of a run, and when.
  std::string_view next_program;
  int16_t next_at_half_flag;        // half_flag at which it is started
  bool next_gets_slot;              // the slot is its argument
  bool next_only_without_argument;  // only when this run had none
};

// The build of N = 5 (fivecount) or N = 30 (halfcount); any other N is an
// invalid-procedure-call Failure.
const IntervalBuild& IntervalBuildFor(int minutes);

// The slot a run aggregates.
struct IntervalSlot {
  DateTime end;           // the DATE of the slot's rows
  int16_t half_flag = 0;  // 30 or 0, see SlotOf
};

// The slot of a run given `at`: the argument as a date-time, or the clock's
// current minute. fivecount keeps it as it is (seconds of an argument
// included), half_flag 30 when its minute is 0 or 30; halfcount rounds it
// down to hh:30 (half_flag 30) or hh:00 (half_flag 0).
IntervalSlot SlotOf(const IntervalBuild& build, DateTime at);

// The clock's current minute, seconds dropped.
DateTime CurrentMinute();

// The DATE of an hour-before tag's row: the end of the slot before,
// slot_end less N minutes (at 00:00 on the previous day).
DateTime HourBeforeRowDate(const IntervalBuild& build, DateTime slot_end);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_BUILD_H_
