#ifndef VELMORI_CORE_CONFIG_CONFIG_KEYS_H_
#define VELMORI_CORE_CONFIG_CONFIG_KEYS_H_

// Every key of VELMORI.ini, once: where it lies, what a reader takes when
// it is missing, what a new installation gets, what it means, who reads
// and who writes it. Readers and writers name keys from here so that they
// cannot drift apart. Section and key names match without regard to case
// in the file; they are spelled here as a new installation writes them.

#include <cstddef>
#include <span>
#include <string_view>

namespace velmori {

// The longest value a key gives its reader, in bytes of code page 932: a
// longer one is cut there, as the fixed buffer of the plant's other
// programs cuts it.
inline constexpr size_t kConfigValueBytes = 127;
// The longest [DB] Name and [BackUpDB] Name the programs read whole. A
// server's URI with its TLS parameters and the root certificate's path
// runs well past 127 bytes, and a cut one would fail every connection or,
// worse, lose a trailing sslmode=verify-full.
inline constexpr size_t kDatabasePlaceBytes = 4096;

struct ConfigKey {
  std::string_view section;
  std::string_view key;
  // What a reader takes for a missing or empty value; nullptr: the value
  // is read as a number and a missing one fails the run.
  const char* when_missing;
  // What mkinstall writes; nullptr: a new installation has no such key.
  const char* initial;
  std::string_view meaning;
  // The programs that read the key, or the outside program it is kept for.
  std::string_view read_by;
  // The dialog or program that writes it; "" when only by hand.
  std::string_view written_by;
  // The initial value is a folder beneath the installation.
  bool initial_in_folder = false;
  // 0: the value is cut to kConfigValueBytes. Otherwise it is read whole up
  // to this many bytes, and the writers refuse what would not read back
  // whole.
  size_t whole_up_to = 0;
};

inline constexpr char kKeptForOutside[] = "kept for an outside program";

namespace keys {

inline constexpr char kSkarvelReaders[] = "enginewatch; kept for an outside program";

// Each key a constant of its own, keys::kDbName: tables of the dialogs and
// readers hold its address.
#define VELMORI_CONFIG_KEY(name, ...) inline constexpr ConfigKey name{__VA_ARGS__};
#define VELMORI_CONFIG_KEYS(name, ...) inline constexpr ConfigKey name[] = {__VA_ARGS__};
#include "core/config/config_keys.inc"
#undef VELMORI_CONFIG_KEY
#undef VELMORI_CONFIG_KEYS

}  // namespace keys

// Every key, in the order a new installation writes them.
std::span<const ConfigKey* const> ConfigKeys();

// The longest value a reader of `section`/`key` takes, as above.
size_t ConfigValueBytes(std::string_view section, std::string_view key);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_KEYS_H_
