#ifndef VELMORI_REAGGREGATE_REAGGREGATE_RANGE_H_
#define VELMORI_REAGGREGATE_REAGGREGATE_RANGE_H_

// The range of a re-aggregation as the range form's boxes give it, and the
// checks made before any program is started.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/datetime.h"

namespace velmori {

// One end of the range: the date box, the hour box ("1" to "24") and the
// minute box, as their texts stand.
struct RangeBoxes {
  std::string date;
  std::string hour;
  std::string minute;
};

// The slot the boxes name: the date at the hour and minute; hour 24 is
// 00:00 of the next day, whatever the minute. Nothing when the date box
// holds no date ("2024/1/5" and "2024/01/05" alike are dates) or the boxes
// make no time.
std::optional<DateTime> RangePoint(const RangeBoxes& boxes);

enum class RangeVerdict {
  kRun,                 // the slots may be run
  kYearOutOfRange,      // a slot lies outside the years the programs take
  kNotARange,           // the start lies after the end
  kAggregationRunning,  // 集計 runs: try later
  kFailed,              // a box holds no date
};

struct RangeCheck {
  RangeVerdict verdict = RangeVerdict::kFailed;
  DateTime start;  // RangeStart and RangeEnd, when kRun
  DateTime end;
};

// The checks of a click on 再集計, in order: both ends readable, both
// slots within the years the aggregation programs take on their command
// line (kFirstUsableYear to kLastUsableYear; each would refuse its slot in
// the error log alone), the start not after the end, and no 集計 running
// (asked only when the range is sound, since the look takes a while).
RangeCheck CheckRange(const RangeBoxes& start, const RangeBoxes& end,
                      const std::function<bool()>& aggregation_running);

// The notice for a verdict other than kRun.
std::string RangeNotice(RangeVerdict verdict);

// The window 集計 holds while it runs.
inline constexpr std::string_view kAggregationWindowClass = "ThunderRT6FormDC";
inline constexpr std::string_view kAggregationWindowCaption = "集計";

// The pause after which no window of 集計 means none runs: time for an
// aggregation that is about to start to show its window.
inline constexpr std::chrono::seconds kAggregationWindowWait{3};

// Whether 集計 runs: true at once when its window is found; otherwise
// false after `pause` is handed kAggregationWindowWait.
bool IsAggregationRunning(const std::function<bool()>& window_found,
                          const std::function<void(std::chrono::milliseconds)>& pause);

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_REAGGREGATE_RANGE_H_
