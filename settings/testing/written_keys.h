#ifndef VELMORI_SETTINGS_TESTING_WRITTEN_KEYS_H_
#define VELMORI_SETTINGS_TESTING_WRITTEN_KEYS_H_

// What a dialog's tests expect of its key table, taken from the table so
// that a new row needs no word in them: the keys in the table's order, and
// what a registration's writes (RecordingConfigFile) put in a file.

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "settings/key_table.h"

namespace velmori::test {

using ConfigWrites = std::vector<std::pair<std::string, std::string>>;

// "[Section] Key" of every row, in table order, as the dialog spells it.
template <typename State>
std::vector<std::string> TableKeys(std::span<const KeyRow<State>> rows) {
  std::vector<std::string> keys;
  for (const KeyRow<State>& row : rows) {
    keys.push_back("[" + std::string(row.Section()) + "] " + std::string(row.Key()));
  }
  return keys;
}

inline std::vector<std::string> KeysOf(const ConfigWrites& writes) {
  std::vector<std::string> keys;
  for (const auto& write : writes) keys.push_back(write.first);
  return keys;
}

// The value written for `key`; a text that says so when it was written
// twice or not at all.
inline std::string WrittenFor(const ConfigWrites& writes, const std::string& key) {
  std::string value = "(not written)";
  int times = 0;
  for (const auto& [name, text] : writes) {
    if (name != key) continue;
    value = ++times == 1 ? text : "(written " + std::to_string(times) + " times)";
  }
  return value;
}

// The lines that `writes`, in order, make of an empty file: a section
// where its first key is written, each key after the last of its section.
inline std::vector<std::string> FileOf(const ConfigWrites& writes) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  for (const auto& [name, value] : writes) {
    const size_t close = name.find("] ");
    const std::string section = name.substr(1, close - 1);
    auto it = std::ranges::find_if(sections, [&](const auto& s) { return s.first == section; });
    if (it == sections.end()) it = sections.insert(sections.end(), {section, {}});
    it->second.push_back(name.substr(close + 2) + "=" + value);
  }
  std::vector<std::string> lines;
  for (const auto& [section, keys] : sections) {
    lines.push_back("[" + section + "]");
    lines.insert(lines.end(), keys.begin(), keys.end());
  }
  return lines;
}

// `lines` of a file with every key of the table they lack, each at the end
// of its section holding what `fresh` (the dialog opened on an empty
// profile) registers for it: a fixture written before a row was added
// still holds every key.
template <typename State>
std::vector<std::string> WithEveryKey(std::vector<std::string> lines,
                                      std::span<const KeyRow<State>> rows, const State& fresh) {
  for (const KeyRow<State>& row : rows) {
    const std::string heading = "[" + std::string(row.Section()) + "]";
    auto at = std::ranges::find(lines, heading);
    if (at == lines.end()) at = lines.insert(lines.end(), heading);
    const auto end =
        std::find_if(at + 1, lines.end(), [](const std::string& l) { return l.starts_with("["); });
    const std::string key = std::string(row.Key()) + "=";
    if (std::find_if(at + 1, end, [&](const std::string& l) { return l.starts_with(key); }) ==
        end) {
      lines.insert(end, key + WrittenText(row, fresh));
    }
  }
  return lines;
}

}  // namespace velmori::test

#endif  // VELMORI_SETTINGS_TESTING_WRITTEN_KEYS_H_
