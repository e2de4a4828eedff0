#include "platform/base/quoted_text.h"

namespace velmori {

std::string QuotedText(std::string_view text) {
  if (text.size() <= kQuotedTextBytes) return "\"" + std::string(text) + "\"";
  size_t cut = kQuotedTextBytes;
  // Never half a character: back to the start of the one the cut meets.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

}  // namespace velmori
