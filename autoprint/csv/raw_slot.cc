/*
 * Gives each slot of the raw five-minute sheet its value and finds a counter's reading at the end
 * of the day before, which the sheet's first slot counts from; neither function keeps state
 * between calls.
 */
#include "autoprint/csv/raw_slot.h"

#include <cmath>
#include <exception>

#include "core/tags/raw_data.h"
#include "platform/process/program_folder.h"

namespace velmori {

double RawSlotValue(bool counter, double current, double previous, double pulse_max,
                    double factor) {
  if (!counter) return current;
  if (previous == kMissingValue) return 0;
  // A drop is read as a roll-over past pulse_max: 990 then 5 with pulse_max 1000 and factor 1
  // gives 15.
  const double increase = previous > current ? (pulse_max - previous + current) * factor
                                             : (current - previous) * factor;
  return std::isfinite(increase) ? increase : 0;
}

double RawDataGetPrevDayValue(DateTime now, int minute, std::string_view tag_name) {
  const auto file = RawDataFilePath(ProgramFolder(), AddDays(DateOnly(now), -2));
  const std::string key = RawNameKey(tag_name);
  double result = kMissingValue;
  try {
    ForEachRawRecord(file, [&](const RawRecordView& record) {
      if (RawNameMatchesTrimmed(record.NameField(), key)) {
        const double v = record.Value(minute);
        // Later records with a reading overwrite result, so the last one in file order wins.
        if (v != kMissingValue) result = v;
      }
      return true;
    });
  } catch (const std::exception&) {
    // A counter's first slot shows 0 when the day before gives nothing.
    return kMissingValue;
  }
  return result;
}

}  // namespace velmori
