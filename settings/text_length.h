#ifndef VELMORI_SETTINGS_TEXT_LENGTH_H_
#define VELMORI_SETTINGS_TEXT_LENGTH_H_

#include <cstddef>
#include <string_view>

namespace velmori {

// The length of a name or title as the dialogs limit it: characters, each
// one whatever its width (a full-width "項" counts 1, as a half-width
// "ｱ" or "A" does).
size_t CharacterCount(std::string_view utf8);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TEXT_LENGTH_H_
