#ifndef VELMORI_PLATFORM_BASE_QUOTED_TEXT_H_
#define VELMORI_PLATFORM_BASE_QUOTED_TEXT_H_

// A text from outside (a name a file gave, a URL from the configuration)
// as a refusal quotes it: the refusal says which one it was without
// becoming as long as the text, which may be of any length.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmori {

// The bytes of a text a refusal quotes at most.
inline constexpr size_t kQuotedTextBytes = 200;

// `text` between double quotes; one longer than kQuotedTextBytes is cut
// before the UTF-8 character that would pass them, marked "..." and
// followed by its length: "\"abc...\" (100000 bytes)".
std::string QuotedText(std::string_view text);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_BASE_QUOTED_TEXT_H_
