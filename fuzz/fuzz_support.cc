/*
 * Gives the fuzz programs their shared helpers. Require aborts with a message, so the fuzzer keeps
 * the input that broke a property. ScratchFolder hands out one temporary folder per process: a
 * function-local static Scratch creates it on first use, and its destructor removes it when
 * statics are destroyed at normal exit. WriteFile replaces a file there. IsValidUtf8 checks
 * well-formed UTF-8 by byte ranges, and SplitAtFirstLine turns one input into two texts.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace velmori::fuzz {
namespace {

class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X's in place, which
    // is why the string's own writable buffer is passed to it.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velmori-fuzz-XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, so a folder that cannot be
    // removed is left behind quietly.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

void Require(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path();
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking good() after close() means a failed final flush also aborts the run.
  Require(out.good(), "cannot write a scratch file");
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t need = 0;
    // lo and hi bound only the first continuation byte. E0 needs A0..BF, which rules out overlong
    // forms. ED allows only up to 9F, which rules out surrogates. F0 needs 90 or more, and F4
    // allows only up to 8F, which rules out code points above U+10FFFF. C0, C1, F5 and above, and
    // stray continuation bytes fall through to false.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // This counts the bytes after the lead byte and cannot underflow because i < size. For
    // example, "\xE2\x82" has 1 byte left but needs 2, so it is rejected.
    if (text.size() - i - 1 < need) return false;
    for (size_t k = 1; k <= need; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
    }
    i += need + 1;
  }
  return true;
}

TwoTexts SplitAtFirstLine(std::string_view text) {
  const size_t nl = text.find('\n');
  // Without a line feed, both halves are the whole text.
  if (nl == std::string_view::npos) return {text, text};
  return {text.substr(0, nl), text.substr(nl + 1)};
}

}  // namespace velmori::fuzz
