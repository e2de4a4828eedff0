#include "core/config/config_path.h"

#include "core/config/config.h"
#include "platform/process/program_folder.h"

namespace velmori {

std::string ResolveConfigPath(std::string_view path, const std::filesystem::path& base) {
  if (path.empty()) return "";
  const std::filesystem::path p(path);
  return p.is_absolute() ? std::string(path) : (base / p).string();
}

std::string ReadConfigPath(std::string_view section, std::string_view key) {
  return ResolveConfigPath(ReadConfigValue(section, key), ProgramFolder());
}

std::string ReadConfigPath(const ConfigKey& key) {
  return ResolveConfigPath(ReadConfigValue(key), ProgramFolder());
}

}  // namespace velmori
