/*
 * Turns a pair of names into one lower-cased, percent-escaped key joined by '@', shortening long
 * keys to a prefix plus a hex FNV-1a hash; NameHash gives that hash alone.
 */
#include "platform/ipc/local_name.h"

#include <cstdint>

namespace velmori {
namespace {

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex16(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 15];
  return out;
}

void AppendEncoded(std::string_view text, std::string* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only ASCII letters fold, so a byte above 127 becomes its own %XX triple; "Ab.c" with "x"
    // gives "ab%2Ec@x".
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out->push_back(static_cast<char>(c));
    } else {
      out->push_back('%');
      out->push_back(kDigits[c >> 4]);
      out->push_back(kDigits[c & 15]);
    }
  }
}

}  // namespace

std::string LocalNameKey(std::string_view first, std::string_view second, size_t max_length,
                         size_t kept_prefix) {
  std::string key;
  AppendEncoded(first, &key);
  key.push_back('@');
  AppendEncoded(second, &key);
  // The hash covers the whole encoded key, so long names sharing their first kept_prefix bytes
  // still differ; the result is kept_prefix plus 17 bytes.
  if (key.size() > max_length) key = key.substr(0, kept_prefix) + "#" + Hex16(Fnv1a(key));
  return key;
}

std::string NameHash(std::string_view text) { return Hex16(Fnv1a(text)); }

}  // namespace velmori
