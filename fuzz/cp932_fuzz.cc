// The code page 932 boundary: every file text the programs read or write
// passes these conversions. The first byte also chooses a byte limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmori;
  using fuzz::Require;
  const std::string_view text = fuzz::AsText(data, size);
  // The limit runs from 0 to the input's size: with size 5 and a first byte of 17, 17 % 6 gives 5,
  // the whole input, and an empty input gets 0.
  const size_t limit = size == 0 ? 0 : data[0] % (size + 1);

  const std::string utf8 = Cp932ToUtf8(text);
  Require(fuzz::IsValidUtf8(utf8), "Cp932ToUtf8 gave malformed UTF-8");

  const std::string cp932 = Utf8ToCp932(text);
  Require(Cp932Length(text) == cp932.size(), "Cp932Length differs from the conversion");
  // A U+FFFD after the round trip means Utf8ToCp932 wrote bytes code page 932 cannot decode,
  // unless the input held that character itself.
  Require(Cp932ToUtf8(cp932).find("\xEF\xBF\xBD") == std::string::npos ||
              text.find("\xEF\xBF\xBD") != std::string_view::npos,
          "Utf8ToCp932 gave bytes that are no code page 932");

  const std::string cut = TruncateCp932Bytes(text, limit);
  Require(text.substr(0, cut.size()) == cut, "TruncateCp932Bytes is no prefix");
  Require(Cp932Length(cut) <= limit, "TruncateCp932Bytes went past its limit");
  // Only a valid input can be held to a valid cut, since cutting malformed bytes may give
  // malformed bytes.
  if (fuzz::IsValidUtf8(text)) {
    Require(fuzz::IsValidUtf8(cut), "TruncateCp932Bytes split a character");
  }

  const size_t prefix = Cp932PrefixLength(text, limit);
  Require(prefix <= std::min(limit, size), "Cp932PrefixLength went past its limit");
  return 0;
}
