/*
 * Measures one UTF-8 sequence from its lead byte, narrowing the allowed range of the second byte
 * for the lead bytes E0, ED, F0 and F4; IsValidUtf8 walks a whole text with that measure.
 */
#include "platform/base/utf8.h"

namespace velmori {

size_t Utf8SequenceLength(std::string_view s, size_t* bad_length) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = at(0);
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // what the second byte may be
  if (c < 0x80) {
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    if (bad_length != nullptr) *bad_length = 1;
    return 0;
  }
  size_t i = 1;
  while (i < need && i < s.size()) {
    const unsigned char b = at(i);
    // Only the second byte gets the narrowed range; later bytes need only be continuation bytes.
    // E.g. ED A0 80 stops at i=1, because A0 is above 9F, so bad length is 1.
    if (i == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
    ++i;
  }
  if (i == need) return need;
  // A sequence cut off by the end of s also ends here, with i equal to s.size().
  if (bad_length != nullptr) *bad_length = i;
  return 0;
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    const size_t n = Utf8SequenceLength(s);
    // A bad sequence anywhere makes the whole text invalid.
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

}  // namespace velmori
