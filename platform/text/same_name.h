#ifndef VELMORI_PLATFORM_SAME_NAME_H_
#define VELMORI_PLATFORM_SAME_NAME_H_

#include <string>
#include <string_view>

namespace velmori {

// Whether two names are one but for the case of ASCII letters, as the
// database engines and the settings file match names. Every other byte
// must be equal: the case of a full-width or accented letter counts, and
// the answer does not hang on the process's locale.
bool SameName(std::string_view a, std::string_view b);

// The name with its ASCII letters in lower case, the one form SameName
// takes as equal: a key for looking names up.
std::string FoldedName(std::string_view name);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_SAME_NAME_H_
