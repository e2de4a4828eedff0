#ifndef VELMORI_CORE_CONFIG_CONFIG_VALUE_CHECK_H_
#define VELMORI_CORE_CONFIG_CONFIG_VALUE_CHECK_H_

// Whether a value written to VELMORI.ini reaches its readers as it
// stands. The writers of a key that is read whole refuse one that would
// not: a cut or changed database URI would fail every connection, or drop
// the parameter that makes it verify the server.

#include <string>
#include <string_view>

#include "core/config/config_keys.h"

namespace velmori {

// Why `value` of `key` would not reach its readers whole, in words that
// name the key; "" when it would: something the file cannot hold (a line
// break or NUL, a character code page 932 lacks), or more than the key's
// readers take (ConfigValueBytes, in bytes of code page 932). Blanks and
// quotes around it are no fault: readers drop them, as the dialogs show.
std::string ConfigValueFault(const ConfigKey& key, std::string_view value);

// The same for a value as a reader finds it in a file (code page 932,
// trimmed and unquoted): too long, or "".
std::string StoredValueFault(const ConfigKey& key, std::string_view stored);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_VALUE_CHECK_H_
