/*
 * Folds only the ASCII letters A to Z to lower case, one byte at a time, and uses that one fold
 * both for the key FoldedName builds and in SameName's comparison. Two names are therefore the
 * same exactly when their folded forms are equal.
 */
#include "platform/text/same_name.h"

#include <algorithm>

namespace velmori {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace velmori
