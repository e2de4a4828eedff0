/*
 * Finds the first and last non-blank bytes and returns the view between them.
 */
#include "platform/text/blanks.h"

namespace velmori {

std::string_view TrimBlanks(std::string_view s, std::string_view blanks) {
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace velmori
