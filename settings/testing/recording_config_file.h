#ifndef VELMORI_SETTINGS_TESTING_RECORDING_CONFIG_FILE_H_
#define VELMORI_SETTINGS_TESTING_RECORDING_CONFIG_FILE_H_

// For tests: the installation's VELMORI.ini, with every read and write
// kept in its order, and writes of one key refused when a test asks.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/config_file.h"

namespace velmori::test {

class RecordingConfigFile : public ConfigFile {
 public:
  std::string Read(std::string_view section, std::string_view key) override {
    reads.push_back(Name(section, key));
    return file_.Read(section, key);
  }
  bool Write(std::string_view section, std::string_view key, std::string_view value) override {
    writes.emplace_back(Name(section, key), std::string(value));
    if (Name(section, key) == refused) return false;
    return file_.Write(section, key, value);
  }

  static std::string Name(std::string_view section, std::string_view key) {
    return "[" + std::string(section) + "] " + std::string(key);
  }
  // The keys written, without their values.
  std::vector<std::string> WrittenKeys() const {
    std::vector<std::string> keys;
    for (const auto& w : writes) keys.push_back(w.first);
    return keys;
  }

  std::vector<std::string> reads;                           // "[Section] Key"
  std::vector<std::pair<std::string, std::string>> writes;  // "[Section] Key", value
  std::string refused;                                      // "[Section] Key" whose writes fail

 private:
  InstalledConfigFile file_;
};

}  // namespace velmori::test

#endif  // VELMORI_SETTINGS_TESTING_RECORDING_CONFIG_FILE_H_
