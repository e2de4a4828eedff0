#include "core/config/config_keys.h"

#include <array>

#include "platform/text/same_name.h"

namespace velmori {
namespace {

// The catalogue, made from the same list as the keys' declarations: each
// key, and each row of numbered keys, a group.
#define VELMORI_CONFIG_KEY(name, ...) std::span<const ConfigKey>(&keys::name, 1),
#define VELMORI_CONFIG_KEYS(name, ...) std::span<const ConfigKey>(keys::name),
constexpr std::span<const ConfigKey> kGroups[] = {
#include "core/config/config_keys.inc"
};
#undef VELMORI_CONFIG_KEY
#undef VELMORI_CONFIG_KEYS

constexpr size_t kKeyCount = [] {
  size_t count = 0;
  for (std::span<const ConfigKey> group : kGroups) count += group.size();
  return count;
}();

constexpr std::array<const ConfigKey*, kKeyCount> kAll = [] {
  std::array<const ConfigKey*, kKeyCount> all{};
  size_t i = 0;
  for (std::span<const ConfigKey> group : kGroups) {
    for (const ConfigKey& key : group) all[i++] = &key;
  }
  return all;
}();

// The entry whose section and key match, regardless of case; nullptr when
// there is none.
const ConfigKey* FindConfigKey(std::string_view section, std::string_view key) {
  for (const ConfigKey* k : kAll) {
    if (SameName(k->section, section) && SameName(k->key, key)) return k;
  }
  return nullptr;
}

}  // namespace

std::span<const ConfigKey* const> ConfigKeys() { return kAll; }

size_t ConfigValueBytes(std::string_view section, std::string_view key) {
  const ConfigKey* k = FindConfigKey(section, key);
  return k != nullptr && k->whole_up_to != 0 ? k->whole_up_to : kConfigValueBytes;
}

}  // namespace velmori
