#include "settings/config_file.h"

#include "core/config.h"

namespace velmori {

std::string InstalledConfigFile::Read(std::string_view section, std::string_view key) {
  return ReadConfigValue(section, key);
}

bool InstalledConfigFile::Write(std::string_view section, std::string_view key,
                                std::string_view value) {
  return WriteConfigValue(section, key, value);
}

}  // namespace velmori
