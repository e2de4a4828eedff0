#ifndef VELMORI_PLATFORM_BASE_CP932_H_
#define VELMORI_PLATFORM_BASE_CP932_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velmori {

// Text is UTF-8 inside the programs and Japanese Windows code page 932 in
// every file they share with the plant's other software (configuration,
// CSV files, error log, tag names in raw data files). These conversions
// are used at those boundaries and never fail on odd text: a file must
// still be written, and read, when one character is strange.

// A character that code page 932 cannot hold (and every byte that is not
// valid UTF-8) becomes '?'; the rest of the text is kept.
std::string Utf8ToCp932(std::string_view utf8);

// A byte or byte pair that is no code page 932 character becomes U+FFFD;
// the rest of the text is kept.
std::string Cp932ToUtf8(std::string_view cp932);

// The number of bytes of Utf8ToCp932(utf8).
size_t Cp932Length(std::string_view utf8);

// The longest prefix of utf8 whose code page 932 form has at most
// max_bytes bytes; never ends inside a character.
std::string TruncateCp932Bytes(std::string_view utf8, size_t max_bytes);

// True for the first byte of a double-byte character (0x81-0x9F,
// 0xE0-0xFC). Its second byte may look like ASCII ('\\', '[', ']', letters),
// so code that scans code page 932 bytes must step over such pairs.
inline bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The length of the longest prefix of cp932 that has at most max_bytes
// bytes and does not end between the two bytes of a character.
size_t Cp932PrefixLength(std::string_view cp932, size_t max_bytes);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_BASE_CP932_H_
