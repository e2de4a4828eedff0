#ifndef VELMORI_PLATFORM_BASE_UTF8_H_
#define VELMORI_PLATFORM_BASE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace velmori {

// The length of the UTF-8 sequence that starts `s` when it is complete and
// well formed (no overlong form, surrogate or code point past U+10FFFF);
// otherwise 0, and *bad_length, when asked, is the length of its longest
// well-formed beginning (at least 1), which a converter replaces as one
// character. `s` must not be empty.
size_t Utf8SequenceLength(std::string_view s, size_t* bad_length = nullptr);

// Whether every sequence of `s` is well formed, as above.
bool IsValidUtf8(std::string_view s);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_BASE_UTF8_H_
