#ifndef VELMORI_FUZZ_FUZZ_SUPPORT_H_
#define VELMORI_FUZZ_FUZZ_SUPPORT_H_

// What the fuzz programs share: a way to fail loudly on a broken property,
// and a scratch folder for the parsers that read files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmori::fuzz {

// Aborts with `what` when `ok` is false. The fuzzer counts an abort as a
// crash and keeps the input that caused it.
void Require(bool ok, std::string_view what);

// A folder of this process, made on first use and removed at exit.
const std::filesystem::path& ScratchFolder();

// Replaces `file` with `bytes`, making its folders.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

// Whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The fuzzer's bytes as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits `text` at its first line feed: what comes before, and what after
// (all of `text` again when it has none), so one input carries two texts.
struct TwoTexts {
  std::string_view first;
  std::string_view second;
};
TwoTexts SplitAtFirstLine(std::string_view text);

}  // namespace velmori::fuzz

#endif  // VELMORI_FUZZ_FUZZ_SUPPORT_H_
