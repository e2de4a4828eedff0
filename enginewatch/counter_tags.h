#ifndef VELMORI_ENGINEWATCH_COUNTER_TAGS_H_
#define VELMORI_ENGINEWATCH_COUNTER_TAGS_H_

// The ten counter-tag names of the SCADA link that the watch keeps in
// [Skarvel] Counter1 to Counter10 of VELMORI.ini for a program outside the
// system; none of ours reads them.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "core/config/config_reads.h"
#include "platform/notice/message_seam.h"
#include "platform/profile/profile.h"

namespace velmori {

using CounterTags = std::array<std::string, 10>;

// The ten keys as they stand ("" for a missing one); box n-1 shows key n.
CounterTags ReadCounterTags();
inline constexpr KeyList<10> kCounterTagKeys = [] {
  KeyList<10> list{};
  for (size_t i = 0; i < list.size(); ++i) list[i] = &keys::kSkarvelCounter[i];
  return list;
}();

// 登録: asks, then writes all ten keys as typed, empty ones too, in one
// turn of the writers' lock (waited for up to `lock_wait`). Returns
// whether they were written (the answer was Yes).
bool RegisterCounterTags(MessageSeam& messages, const CounterTags& tags,
                         std::chrono::milliseconds lock_wait = kProfileLockWait);

// 終了: whether the operator confirms stopping the watch.
bool ConfirmStopWatching(MessageSeam& messages);

// Where enginewatch reads VELMORI.ini (core/config/config_reads.h).
std::vector<ConfigReading> EnginewatchConfigReads();

}  // namespace velmori

#endif  // VELMORI_ENGINEWATCH_COUNTER_TAGS_H_
