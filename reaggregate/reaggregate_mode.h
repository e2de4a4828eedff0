#ifndef VELMORI_REAGGREGATE_REAGGREGATE_MODE_H_
#define VELMORI_REAGGREGATE_REAGGREGATE_MODE_H_

// What each kind of re-aggregation runs: the program started per slot, the
// slot's length, and the texts by which a slot is named on its command line
// and on the screen. Slots are named by the time at which they end.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/datetime.h"

namespace velmori {

enum class ReaggregateMode {
  kReports,     // 日・月・年報: hourly, 集計
  kHalfHour,    // 30分報: halfcount
  kFiveMinute,  // 5分報: fivecount
};

struct ReaggregateModeSpec {
  std::string_view caption;           // the option button's text
  int step_minutes;                   // the slot's length
  std::string_view program;           // started once per slot
  std::string_view argument_pattern;  // the slot on the command line
  std::string_view progress_pattern;  // the slot on the progress window
};

const ReaggregateModeSpec& SpecOf(ReaggregateMode mode);

// The hour box's items "1" to "24", and the minute boxes' items of a mode:
// "0" and "30", or "0" to "55" in steps of 5 for the 5-minute mode.
std::vector<std::string> HourItems();
std::vector<std::string> MinuteItems(ReaggregateMode mode);

// The 5-minute mode is offered only where 5-minute data are kept: [5MIN]
// FLG reads exactly "1".
bool FiveMinuteModeOffered(std::string_view five_minute_flag);
// The same of the installation's configuration.
bool FiveMinuteModeOffered();

// The slot after `slot`: one step on, then read back through the argument
// pattern, so its seconds are 0 (and its minutes too in the hourly mode).
DateTime NextSlot(ReaggregateMode mode, DateTime slot);

// The slot as the started program's argument ("yyyy/mm/dd hh:00:00" or
// "yyyy/mm/dd hh:nn:00").
std::string SlotArgument(ReaggregateMode mode, DateTime slot);

// The slot as the progress window names it ("yyyy年mm月dd日 hh時" or
// "yyyy年mm月dd日 hh時 nn分").
std::string SlotName(ReaggregateMode mode, DateTime slot);
// The progress text: the slot's name and " データ再集計中・・・".
std::string ProgressText(ReaggregateMode mode, DateTime slot);

// The command line that starts the slot's program from `program_folder`:
// the program's path (in double quotes, as a folder may hold blanks), one
// blank and the argument.
std::string SlotCommandLine(ReaggregateMode mode, const std::filesystem::path& program_folder,
                            DateTime slot);

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_REAGGREGATE_MODE_H_
