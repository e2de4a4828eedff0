/*
 * Maps each re-aggregation mode to a fixed spec (caption, slot length in minutes, program name,
 * and the argument and progress patterns), and derives everything else from that spec. This covers
 * the combo boxes' items, the step from one slot to the next, the slot's texts, and the quoted
 * command line that starts its program. The spec objects are function-local statics, so the
 * references SpecOf returns stay valid for the whole run.
 */
#include "reaggregate/reaggregate_mode.h"

#include "core/config/config.h"
#include "platform/text/format.h"

namespace velmori {

const ReaggregateModeSpec& SpecOf(ReaggregateMode mode) {
  static const ReaggregateModeSpec kReports = {"日・月・年報", 60, "集計", "yyyy/mm/dd hh:00:00",
                                               "yyyy年mm月dd日 hh時"};
  static const ReaggregateModeSpec kHalfHour = {"30分報", 30, "halfcount", "yyyy/mm/dd hh:nn:00",
                                                "yyyy年mm月dd日 hh時 nn分"};
  static const ReaggregateModeSpec kFiveMinute = {"5分報", 5, "fivecount", "yyyy/mm/dd hh:nn:00",
                                                  "yyyy年mm月dd日 hh時 nn分"};
  // There is no default: kFiveMinute, and any value outside the enum, break out to the five-minute
  // spec.
  switch (mode) {
    case ReaggregateMode::kReports: return kReports;
    case ReaggregateMode::kHalfHour: return kHalfHour;
    case ReaggregateMode::kFiveMinute: break;
  }
  return kFiveMinute;
}

std::vector<std::string> HourItems() {
  std::vector<std::string> items;
  // Hour 24 stands for midnight at the end of the day; the form tests expect hour 24:30 of the 5th
  // to run as 2024/01/06 00:00.
  for (int hour = 1; hour <= 24; ++hour) items.push_back(std::to_string(hour));
  return items;
}

std::vector<std::string> MinuteItems(ReaggregateMode mode) {
  // With a step of 5 this gives twelve items, "0" to "55"; with a step of 30 it gives only "0" and
  // "30".
  const int step = mode == ReaggregateMode::kFiveMinute ? 5 : 30;
  std::vector<std::string> items;
  for (int minute = 0; minute < 60; minute += step) items.push_back(std::to_string(minute));
  return items;
}

bool FiveMinuteModeOffered(std::string_view five_minute_flag) { return five_minute_flag == "1"; }

bool FiveMinuteModeOffered() { return FiveMinuteModeOffered(ReadConfigValue(keys::kFiveMinFlg)); }

// Example: half-hour mode, 2024/01/05 23:30 plus 30 minutes gives 2024/01/06 00:00. In hourly mode
// the minute is dropped, so 01:20 gives 02:00, not 02:20.
DateTime NextSlot(ReaggregateMode mode, DateTime slot) {
  const CivilTime c = ToCivil(AddMinutes(slot, SpecOf(mode).step_minutes));
  return MakeDateTime(c.year, c.month, c.day, c.hour,
                      mode == ReaggregateMode::kReports ? 0 : c.minute);
}

std::string SlotArgument(ReaggregateMode mode, DateTime slot) {
  return FormatDateTime(slot, SpecOf(mode).argument_pattern);
}

std::string SlotName(ReaggregateMode mode, DateTime slot) {
  return FormatDateTime(slot, SpecOf(mode).progress_pattern);
}

std::string ProgressText(ReaggregateMode mode, DateTime slot) {
  return SlotName(mode, slot) + " データ再集計中・・・";
}

// Example: folder "/lx", half-hour mode, slot 2024/01/05 23:30 gives "\"/lx/halfcount\" 2024/01/05
// 23:30:00".
std::string SlotCommandLine(ReaggregateMode mode, const std::filesystem::path& program_folder,
                            DateTime slot) {
  const std::filesystem::path program = program_folder / SpecOf(mode).program;
  return "\"" + program.string() + "\" " + SlotArgument(mode, slot);
}

}  // namespace velmori
