#ifndef VELMORI_SNAPCOUNT_SNAPCOUNT_READERS_H_
#define VELMORI_SNAPCOUNT_SNAPCOUNT_READERS_H_

// The raw readers of snapcount, which aggregates the hour in progress: its
// windows run from the hour's first minute up to the clock's current
// minute, and every reading comes from the day file of the clock's date.
// The context of these readers holds the run's slot end, the end of the
// hour in progress (in the next calendar day during the hour 23).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/run/aggregation_run.h"
#include "core/tags/raw_data.h"
#include "platform/text/datetime.h"

namespace velmori {

inline constexpr int kHourMinutes = 60;

// The day file every reading of the hour in progress comes from, the
// clock's date: the day before the slot end's during the hour 23.
std::filesystem::path HourInProgressFile(const std::filesystem::path& program_folder,
                                         DateTime slot_end);

// The readers' context for the run's current tag.
RawReaderContext HourReaderContext(const AggregationRun& run);

// p is the hour of the slot end times 60. The window starts at the hour's
// first minute, p - 60 of the slot end's day file, or 1380 of the file of
// the day before when p is 0, and ends at that start plus the clock's
// current minute (both included), read when the reader runs. The record is
// the tag's number, its name tested in the first-blank form: a record of
// another tag, or past the file's end, gives kMissingValue. Failures as
// for the hourly readers (a day file that does not exist, a name field
// without a blank).

// The minutes of the window whose reading is neither missing nor 0.
double RawDataGetCountUpToNow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name);

// Average, maximum, minimum or sum (kRawAverage to kRawSum) of the window's readings,
// kMissingValue when it has none.
double RawDataGetStatUpToNow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name,
                             int mode);

// A counter's reading at the first minute of the hour in progress: that
// minute, else the three after it, of the clock's day file. During the
// hour 23 (p 0) the file is searched by name (trimmed form) and the
// fallbacks go backwards: 1380, 1379, 1378, as the hourly run's previous
// reading at midnight does.
double RawDataGetPrevCounterOfHour(const RawReaderContext& ctx, std::string_view tag_name);

// The hour's value so far of the collected tag at the run's record number,
// by its kind of collection: 1-3 the statistic of that mode, 4 the count
// of an operating-time tag and the sum of the others, anything else the
// instant reading at the clock's minute (before midnight's first minute is
// written, the previous day's last). A reading failure writes the run's
// raw failure line once and gives a missing value.
RawValue RawDataGetValueUpToNow(const AggregationRun& run, int16_t tag_kind,
                                int16_t collection_kind, std::string_view tag_name);

}  // namespace velmori

#endif  // VELMORI_SNAPCOUNT_SNAPCOUNT_READERS_H_
