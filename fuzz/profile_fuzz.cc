// The configuration file reader and writer. Input: a first line
// "section<TAB>key", then the file's bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/cp932.h"
#include "platform/profile/profile.h"

namespace velmori::fuzz {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

// A string of only blanks trims to empty; " a b\t" trims to "a b". Line feeds are not blanks, so
// they stay.
std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// A text counts as CP932 when converting it to UTF-8 and back returns the same bytes.
bool ValidCp932(std::string_view s) { return Utf8ToCp932(Cp932ToUtf8(s)) == s; }

// Names a writer would accept, as ProfileWriteString checks them.
bool Writable(std::string_view section, std::string_view key) {
  using namespace std::string_view_literals;
  // The sv literal keeps the NUL, so the view holds three characters. A plain literal would stop
  // at the NUL and leave only "\r\n".
  const std::string_view breaks = "\r\n\0"sv;
  if (!ValidCp932(section) || !ValidCp932(key)) return false;
  const std::string s = Cp932ToUtf8(section);
  const std::string k = Cp932ToUtf8(key);
  if (s.empty() || s.find_first_of(breaks) != std::string::npos) return false;
  if (s.find(']') != std::string::npos) return false;
  if (k.empty() || k.find_first_of(breaks) != std::string::npos) return false;
  // A key may not hold '=', since that would split it from its value. It may not start with '[' or
  // ';', which would read as a section or a comment.
  if (k.find('=') != std::string::npos || k.front() == '[' || k.front() == ';') return false;
  return true;
}

void Run(std::string_view input) {
  const TwoTexts parts = SplitAtFirstLine(input);
  std::string_view query = parts.first;
  // A CRLF first line loses its CR, so the key does not end with it.
  if (!query.empty() && query.back() == '\r') query.remove_suffix(1);
  const size_t tab = query.find('\t');
  const std::string_view section = Trim(query.substr(0, tab));
  // With no tab, the key is empty and the whole line is the section.
  const std::string_view key =
      tab == std::string_view::npos ? std::string_view() : Trim(query.substr(tab + 1));
  const std::string_view text = parts.second;

  const std::optional<std::string> found = FindProfileValue(text, section, key);
  Require(!found || found->find('\n') == std::string::npos, "a value spans lines");

  // Only names the writer accepts are set. The value must then be found again, and setting it a
  // second time must leave the text byte for byte the same.
  if (Writable(section, key)) {
    const std::string value = "12345";
    const std::string written = SetProfileValue(text, section, key, value);
    Require(FindProfileValue(written, section, key) == value, "a value set is not found again");
    Require(SetProfileValue(written, section, key, value) == written,
            "setting the same value twice changes the file");
  }

  const std::filesystem::path file = ScratchFolder() / "VELMORI.ini";
  WriteFile(file, text);
  const std::string section_utf8 = Cp932ToUtf8(section);
  const std::string key_utf8 = Cp932ToUtf8(key);
  // The middle size depends on the query: a query of 20 bytes gives 1 + 20 % 16 = 5.
  for (size_t buffer_size : {size_t{0}, size_t{1} + query.size() % 16, size_t{128}}) {
    const std::string got =
        ProfileGetString(file.string(), section_utf8, key_utf8, "default", buffer_size);
    Require(IsValidUtf8(got), "ProfileGetString gave malformed UTF-8");
    // The length is counted in CP932 bytes, plus one for the terminator. A buffer size of 0 is
    // treated like 1, so only an empty result passes.
    Require(Cp932Length(got) + 1 <= (buffer_size == 0 ? 1 : buffer_size),
            "ProfileGetString result longer than its buffer");
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
