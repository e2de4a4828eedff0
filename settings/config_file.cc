/*
 * Writes one key at a time by default. The installed file reads and writes keys through the core
 * config functions, and it writes a whole registration in one profile rewrite, run through the
 * busy runner so that the wait cursor shows.
 */
#include "settings/config_file.h"

#include "core/config/config.h"

namespace velmori {

std::vector<bool> ConfigFile::WriteAll(const std::vector<ConfigWrite>& writes) {
  std::vector<bool> written;
  // One Write per entry; the results follow the input order.
  for (const ConfigWrite& w : writes) written.push_back(Write(w.section, w.key, w.value));
  return written;
}

std::string InstalledConfigFile::Read(std::string_view section, std::string_view key) {
  return ReadConfigValue(section, key);
}

bool InstalledConfigFile::Write(std::string_view section, std::string_view key,
                                std::string_view value) {
  return WriteConfigValue(section, key, value);
}

std::vector<bool> InstalledConfigFile::WriteAll(const std::vector<ConfigWrite>& writes) {
  std::vector<ProfileEntry> entries;
  for (const ConfigWrite& w : writes) entries.push_back({w.section, w.key, w.value});
  const std::string path = ConfigFilePath().string();
  std::vector<bool> written;
  // One lock wait of lock_wait for all entries; written is filled inside the runner.
  busy([&] { written = ProfileWriteStrings(path, entries, lock_wait); });
  return written;
}

}  // namespace velmori
