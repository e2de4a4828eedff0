#ifndef VELMORI_PLATFORM_BLANKS_H_
#define VELMORI_PLATFORM_BLANKS_H_

#include <string_view>

namespace velmori {

// Half-width spaces: what names, formulas, queries and fetched texts are
// padded with. A full-width space (U+3000) is part of the text it is in.
inline constexpr std::string_view kHalfWidthBlanks = " ";
// ASCII white space, line ends included: a value handed over as a line.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\r\n";

// `s` without the `blanks` at either end, as a view into `s`; "" when it
// holds nothing else. The blanks are single ASCII bytes, which no
// character of UTF-8 or CP932 text holds inside it.
std::string_view TrimBlanks(std::string_view s, std::string_view blanks = kHalfWidthBlanks);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_BLANKS_H_
