#ifndef VELMORI_CORE_CONFIG_CONFIG_H_
#define VELMORI_CORE_CONFIG_CONFIG_H_

// Access to the installation's configuration file VELMORI.ini, one key per
// call. The file is read from the disk once and kept while it stays as it
// was read: other programs of the installation write it while we run, and
// every read sees what they wrote (platform/profile/profile_cache.h). A file larger
// than kMaxProfileBytes is refused: every read of it is a Failure that
// names the file and its size.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/config/config_keys.h"

namespace velmori {

std::filesystem::path ConfigFilePath();

// The key's value, trimmed and cut to ConfigValueBytes (127 bytes but for
// the databases' places); "" when the file, the section or the key is
// missing.
std::string ReadConfigValue(std::string_view section, std::string_view key);

// A numeric key as a 16-bit integer. Empty or not a number: type-mismatch
// Failure; outside the 16-bit range: overflow Failure. Neither is caught
// here: it ends the run through the run's handler.
int16_t ReadConfigInt16(std::string_view section, std::string_view key);

// Sets one key, making the file, section and key as needed. Returns false
// when the write was refused (a read-only file, a full disk).
bool WriteConfigValue(std::string_view section, std::string_view key, std::string_view text);

// The same for a key of the catalogue. A text key that is missing or empty
// reads as the catalogue's value for it.
std::string ReadConfigValue(const ConfigKey& key);
int16_t ReadConfigInt16(const ConfigKey& key);
bool WriteConfigValue(const ConfigKey& key, std::string_view text);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_H_
