/*
 * Checks whether a configuration value will be read back whole. ConfigValueFault refuses line
 * breaks and NULs, round-trips the text through code page 932, and passes the converted bytes to
 * StoredValueFault. StoredValueFault compares their count with the key's ConfigValueBytes bound.
 */
#include "core/config/config_value_check.h"

#include "platform/base/cp932.h"

namespace velmori {

namespace {

std::string NameOf(const ConfigKey& key) {
  return "[" + std::string(key.section) + "] " + std::string(key.key);
}

}  // namespace

std::string StoredValueFault(const ConfigKey& key, std::string_view stored) {
  const size_t limit = ConfigValueBytes(key.section, key.key);
  if (stored.size() <= limit) return "";
  return NameOf(key) + " is read up to " + std::to_string(limit) + " bytes; this value has " +
         std::to_string(stored.size());
}

std::string ConfigValueFault(const ConfigKey& key, std::string_view value) {
  using namespace std::string_view_literals;
  // The sv literal keeps all three characters, so NUL is searched for as well; a plain C string
  // would end at it.
  if (value.find_first_of("\r\n\0"sv) != std::string_view::npos) {
    return NameOf(key) + " cannot hold a line break";
  }
  const std::string stored = Utf8ToCp932(value);
  if (Cp932ToUtf8(stored) != value) return NameOf(key) + " holds a character outside code page 932";
  // The bound counts code page 932 bytes: 工 is three bytes in UTF-8 but two here.
  return StoredValueFault(key, stored);
}

}  // namespace velmori
