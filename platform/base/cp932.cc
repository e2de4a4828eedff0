#include "platform/base/cp932.h"

#include <iconv.h>
#include <cerrno>

#include "platform/base/error.h"
#include "platform/base/utf8.h"

namespace velmori {
namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// Opening a converter loads a gconv module and builds tables, far too slow
// for one call per value; a descriptor is not safe to share between
// threads, so each thread keeps its own pair.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      // Only a broken C library installation gets here.
      throw Failure(err::kInvalidProcedureCall, "cp932",
                    std::string("no text conversion from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The descriptor in its initial state: a call never inherits what an
  // earlier, interrupted call left behind.
  iconv_t Fresh() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

Converter& ToCp932() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& FromCp932() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

bool IsCp932TrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Runs iconv over the whole input. At every spot it cannot convert,
// on_bad appends a replacement to out and returns how many input bytes the
// replacement stands for, and conversion goes on after them.
template <typename OnBad>
std::string ConvertAll(Converter& converter, std::string_view in, OnBad on_bad) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  iconv_t cd = converter.Fresh();
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[4096];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    int error = errno;
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1) || error == E2BIG) continue;
    // EILSEQ (bad or unmappable character) or EINVAL (cut off at the end).
    size_t skip = on_bad(reinterpret_cast<const unsigned char*>(src), src_left, &out);
    src += skip;
    src_left -= skip;
    cd = converter.Fresh();
  }
  return out;
}

// Code page 932 bytes of one well-formed UTF-8 character: 1 or 2, and 1
// for a character that becomes '?'.
size_t EncodedLengthOfChar(Converter& converter, const char* ch, size_t n) {
  iconv_t cd = converter.Fresh();
  char* src = const_cast<char*>(ch);
  size_t src_left = n;
  char buf[8];
  char* dst = buf;
  size_t dst_left = sizeof buf;
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return 1;
  return static_cast<size_t>(dst - buf);
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return ConvertAll(ToCp932(), utf8, [](const unsigned char* s, size_t n, std::string* out) {
    size_t bad = 0;
    size_t len = Utf8SequenceLength({reinterpret_cast<const char*>(s), n}, &bad);
    out->push_back('?');
    return len != 0 ? len : bad;
  });
}

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  return ConvertAll(FromCp932(), cp932, [](const unsigned char* s, size_t n, std::string* out) {
    out->append(kReplacementChar);
    // An unmapped pair is one character: do not read its second byte,
    // which may be a letter, as text of its own.
    return IsCp932LeadByte(s[0]) && n >= 2 && IsCp932TrailByte(s[1]) ? size_t{2} : size_t{1};
  });
}

size_t Cp932Length(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  return Utf8ToCp932(utf8).size();
}

std::string TruncateCp932Bytes(std::string_view utf8, size_t max_bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t pos = 0;
  size_t bytes = 0;
  while (pos < n) {
    size_t step;
    size_t encoded;
    if (s[pos] < 0x80) {
      step = 1;
      encoded = 1;
    } else {
      size_t bad = 0;
      step = Utf8SequenceLength(utf8.substr(pos), &bad);
      if (step == 0) {
        step = bad;
        encoded = 1;  // '?'
      } else {
        encoded = EncodedLengthOfChar(ToCp932(), utf8.data() + pos, step);
      }
    }
    if (bytes + encoded > max_bytes) break;
    bytes += encoded;
    pos += step;
  }
  return std::string(utf8.substr(0, pos));
}

size_t Cp932PrefixLength(std::string_view cp932, size_t max_bytes) {
  size_t pos = 0;
  while (pos < cp932.size()) {
    size_t step =
        IsCp932LeadByte(static_cast<unsigned char>(cp932[pos])) && pos + 1 < cp932.size() ? 2 : 1;
    if (pos + step > max_bytes) break;
    pos += step;
  }
  return pos;
}

}  // namespace velmori
