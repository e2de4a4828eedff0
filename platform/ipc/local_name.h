#ifndef VELMORI_PLATFORM_IPC_LOCAL_NAME_H_
#define VELMORI_PLATFORM_IPC_LOCAL_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velmori {

// A file name for a pair of names (window class and caption, application
// and topic) that compares without regard to ASCII case and can never
// leave its folder: letters folded to lower case, every byte outside
// [0-9a-z_-] as %XX, the two parts joined by '@'. A key longer than
// `max_length` keeps its first `kept_prefix` bytes for the reader and ends
// in '#' and a hash of the whole.
std::string LocalNameKey(std::string_view first, std::string_view second, size_t max_length,
                         size_t kept_prefix);

// A 64-bit hash of `text` in 16 hex digits, for names that must be short.
std::string NameHash(std::string_view text);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_IPC_LOCAL_NAME_H_
