#ifndef VELMORI_SETTINGS_CONFIG_FILE_H_
#define VELMORI_SETTINGS_CONFIG_FILE_H_

// VELMORI.ini as the settings dialogs use it: one key per read, one key
// per write, as the batch programs read and write it. An interface so that
// a test can see each read and write in its order; the dialogs use the
// installation's file.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile/profile.h"
#include "settings/busy.h"

namespace velmori {

struct ConfigWrite {
  std::string section;
  std::string key;
  std::string value;
};

class ConfigFile {
 public:
  virtual ~ConfigFile() = default;
  // The key's value, trimmed and cut as the batch programs read it; ""
  // when the file, the section or the key is missing.
  virtual std::string Read(std::string_view section, std::string_view key) = 0;
  // False when the key could not be written (a read-only file, a full
  // disk, a value the file cannot hold).
  virtual bool Write(std::string_view section, std::string_view key, std::string_view value) = 0;
  // The keys of one registration, in order; for each, whether it was
  // written. Here one Write after another.
  virtual std::vector<bool> WriteAll(const std::vector<ConfigWrite>& writes);
};

// The file in the program folder, which every program of the
// installation reads.
class InstalledConfigFile final : public ConfigFile {
 public:
  explicit InstalledConfigFile(BusyRunner busy_runner = RunPlainly)
      : busy(std::move(busy_runner)) {}
  std::string Read(std::string_view section, std::string_view key) override;
  bool Write(std::string_view section, std::string_view key, std::string_view value) override;
  // One wait for the writers' lock for them all, one rewrite of the file,
  // run through `busy`.
  std::vector<bool> WriteAll(const std::vector<ConfigWrite>& writes) override;

  BusyRunner busy = RunPlainly;
  std::chrono::milliseconds lock_wait = kProfileLockWait;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_CONFIG_FILE_H_
