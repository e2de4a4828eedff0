#ifndef VELMORI_CORE_CONFIG_CONFIG_PATH_H_
#define VELMORI_CORE_CONFIG_CONFIG_PATH_H_

// Paths that VELMORI.ini gives. One that is not absolute is taken beneath
// the program folder, never beneath the working folder, which is whatever
// folder the scheduler or the user happened to start the program in.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/config/config_keys.h"

namespace velmori {

// `path` as it stands when it is absolute, else beneath `base`. The empty
// text stays empty: a key that is not set names no path.
std::string ResolveConfigPath(std::string_view path, const std::filesystem::path& base);

// The key's value (ReadConfigValue) resolved beneath the program folder.
std::string ReadConfigPath(std::string_view section, std::string_view key);
std::string ReadConfigPath(const ConfigKey& key);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_PATH_H_
