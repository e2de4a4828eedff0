#include "enginewatch/counter_tags.h"

#include <iterator>
#include <vector>

#include "core/config/config.h"

namespace velmori {

static_assert(std::tuple_size_v<CounterTags> == std::size(keys::kSkarvelCounter));

CounterTags ReadCounterTags() {
  CounterTags tags;
  for (size_t i = 0; i < tags.size(); ++i) tags[i] = ReadConfigValue(keys::kSkarvelCounter[i]);
  return tags;
}

bool RegisterCounterTags(MessageSeam& messages, const CounterTags& tags,
                         std::chrono::milliseconds lock_wait) {
  if (!messages.AskYesNo("設定内容を登録します。よろしいですか？", "確認")) return false;
  // One wait for the lock, not one for each key: a lock another program
  // keeps holds the window once.
  std::vector<ProfileEntry> entries;
  for (size_t i = 0; i < tags.size(); ++i) {
    entries.push_back({keys::kSkarvelCounter[i].section, keys::kSkarvelCounter[i].key, tags[i]});
  }
  // A refused write goes unreported, as it always has: nothing of the
  // system depends on these keys.
  ProfileWriteStrings(ConfigFilePath().string(), entries, lock_wait);
  return true;
}

bool ConfirmStopWatching(MessageSeam& messages) {
  return messages.AskYesNo(
      "LedrixとSkarvelのリンク切れを監視しています。帳票データが収集出来なくなる可能性があります"
      "が停止してもよろしいですか？",
      "確認");
}

std::vector<ConfigReading> EnginewatchConfigReads() {
  return {{kCounterTagKeys, [] { ReadCounterTags(); }}};
}

}  // namespace velmori
