#include "core/config/config.h"

#include "core/config/config_reads.h"
#include "core/config/install_names.h"
#include "platform/base/error.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"

namespace velmori {

std::filesystem::path ConfigFilePath() { return ProgramFolder() / install::kConfigFile; }

std::string ReadConfigValue(std::string_view section, std::string_view key) {
  return ProfileGetString(ConfigFilePath().string(), section, key, "",
                          ConfigValueBytes(section, key) + 1);
}

int16_t ReadConfigInt16(std::string_view section, std::string_view key) {
  try {
    return ToInt16(ReadConfigValue(section, key));
  } catch (const Failure& f) {
    // Reported as the program's own conversion, as the runtime named it.
    throw Failure(f.number(), "", f.description());
  }
}

bool WriteConfigValue(std::string_view section, std::string_view key, std::string_view text) {
  return ProfileWriteString(ConfigFilePath().string(), section, key, text);
}

std::string ReadConfigValue(const ConfigKey& key) {
  NoteConfigRead(key);
  std::string value = ReadConfigValue(key.section, key.key);
  if (value.empty() && key.when_missing != nullptr) value = key.when_missing;
  return value;
}

int16_t ReadConfigInt16(const ConfigKey& key) {
  NoteConfigRead(key);
  return ReadConfigInt16(key.section, key.key);
}

bool WriteConfigValue(const ConfigKey& key, std::string_view text) {
  return WriteConfigValue(key.section, key.key, text);
}

}  // namespace velmori
