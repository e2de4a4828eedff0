// Number-to-text: the general number form and the number patterns.

#include "platform/text/format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"

namespace velmori {
namespace {

// A non-negative decimal 0.DIGITS x 10^point: digits without leading or
// trailing zeros (none for zero). 123.45 is {"12345", 3}, 0.0012 {"12", -2}.
// There are never more than 15 digits, so they are kept in place.
struct Decimal {
  char digits[15];
  int size = 0;
  int point = 0;

  std::string_view Digits() const { return {digits, static_cast<size_t>(size)}; }
  void TrimZeros() {
    while (size > 0 && digits[size - 1] == '0') --size;
  }
};

constexpr uint64_t kPowersOf10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000,
                                    10000000000000000000u};

__extension__ typedef unsigned __int128 Uint128;  // a GCC and Clang type

Uint128 PowerOf10(int k) {  // 0 <= k <= 38
  return k <= 19 ? Uint128{kPowersOf10[k]} : Uint128{kPowersOf10[k - 19]} * kPowersOf10[19];
}

// The 15 significant digits of v as an integer 10^14 <= *q < 10^15, v
// being close to *q x 10^(*point - 15), rounded the way to_chars rounds:
// to the nearest, a tie to the even neighbour. Worked out exactly on the
// binary value m x 2^e, as to_chars does, but with one 128-bit product
// instead of its general-purpose printing; so only for 1e-8 <= v < 1e15,
// where m x 10^k fits in 128 bits (k <= 22). False for any other v.
bool Round15Exact(double v, uint64_t* q, int* point) {
  if (!(v >= 1e-8 && v < 1e15)) return false;
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // v = m / 2^shift, 3 <= shift <= 79
  // k so that 10^14 <= v x 10^k < 10^15. The binary exponent times log10(2)
  // (78913 / 2^18) is the decimal one or one less; the integer test below
  // tells which.
  const int binary_exponent = static_cast<int>(bits >> 52) - 1023;
  int k = 14 - ((binary_exponent * 78913) >> 18);
  for (int tries = 0; tries < 2; ++tries) {
    if (k < 0 || k > 22) return false;
    const Uint128 scaled = m * PowerOf10(k);
    const uint64_t whole = static_cast<uint64_t>(scaled >> shift);
    if (whole < kPowersOf10[14]) {
      ++k;
      continue;
    }
    if (whole >= kPowersOf10[15]) {
      --k;
      continue;
    }
    const Uint128 rest = scaled & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    *q = whole + (rest > half || (rest == half && (whole & 1) != 0));
    *point = 15 - k;
    if (*q == kPowersOf10[15]) {  // 999999999999999.7 became 10^15
      *q = kPowersOf10[14];
      ++*point;
    }
    return true;
  }
  return false;
}

// |v| to 15 significant digits, the precision in which the stored values
// have always been written; the patterns round from these digits, not from
// the binary value, so a value typed as 2.675 rounds as 2.675.
Decimal ToDecimal15(double v) {
  Decimal d;
  if (v == 0.0) return d;
  uint64_t q = 0;
  if (Round15Exact(std::fabs(v), &q, &d.point)) {
    std::to_chars(d.digits, d.digits + sizeof d.digits, q);  // exactly 15 digits
    d.size = 15;
    d.TrimZeros();
    return d;
  }
  char buf[64];
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  (void)ec;  // 64 bytes always hold a 15-digit scientific double
  // d.dddddddddddddde[+-]xx
  std::string_view text(buf, end - buf);
  const size_t e = text.find('e');
  d.digits[0] = text[0];
  text.substr(2, e - 2).copy(d.digits + 1, sizeof d.digits - 1);
  d.size = static_cast<int>(e - 1);
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);
  d.point = exponent + 1;
  d.TrimZeros();
  return d;
}

// Rounds to `decimals` digits behind the point, a half away from zero.
void RoundDecimal(Decimal* d, int decimals) {
  const long keep = static_cast<long>(d->point) + decimals;
  if (keep >= d->size) return;
  if (keep < 0) {
    d->size = 0;
    return;
  }
  const bool up = d->digits[keep] >= '5';
  d->size = static_cast<int>(keep);
  if (up) {
    long i = keep - 1;
    while (i >= 0 && d->digits[i] == '9') d->digits[i--] = '0';
    if (i >= 0) {
      ++d->digits[i];
    } else {  // all nines: 0.999 became 1.000
      d->digits[0] = '1';
      d->size = 1;
      ++d->point;
    }
  }
  d->TrimZeros();
  if (d->size == 0) d->point = 0;
}

// Appends the digits before the point ("" for a value below 1), led by
// zeros up to `at_least` digits.
void AppendIntegerDigits(const Decimal& d, int at_least, std::string* out) {
  const int count = d.size == 0 ? 0 : std::max(d.point, 0);
  if (count < at_least) out->append(at_least - count, '0');
  if (count == 0) return;
  const std::string_view digits = d.Digits();
  if (count <= d.size) {
    out->append(digits.substr(0, count));
  } else {
    out->append(digits);
    out->append(count - d.size, '0');
  }
}

std::string IntegerDigits(const Decimal& d) {
  std::string s;
  AppendIntegerDigits(d, 0, &s);
  return s;
}

// Appends exactly `count` digits behind the point.
void AppendFractionDigits(const Decimal& d, int count, std::string* out) {
  // Zeros for the places before the first digit, the digits that fall
  // within `count`, zeros for the rest.
  const int before = std::clamp(-d.point, 0, count);
  const int from = d.point + before;
  const int taken = from < d.size ? std::min(d.size - from, count - before) : 0;
  out->append(before, '0');
  if (taken > 0) out->append(d.digits + from, taken);
  out->append(count - before - taken, '0');
}

std::string FractionDigits(const Decimal& d, int count) {
  std::string s;
  AppendFractionDigits(d, count, &s);
  return s;
}

void CheckFinite(double v, const char* source) {
  if (!std::isfinite(v)) throw Failure(err::kOverflow, source, "Overflow");
}

// --- Number patterns ---

enum class Kind { kZero, kHash, kPoint, kComma, kPercent, kExponent, kLiteral };

struct Token {
  Kind kind;
  std::string text;  // literal text; for kExponent the letter and sign ("E+")
};

void AddLiteral(std::vector<Token>* tokens, std::string_view text) {
  if (!tokens->empty() && tokens->back().kind == Kind::kLiteral) {
    tokens->back().text += text;
  } else {
    tokens->push_back({Kind::kLiteral, std::string(text)});
  }
}

std::vector<Token> Tokenize(std::string_view section) {
  std::vector<Token> tokens;
  bool seen_point = false;
  bool seen_placeholder = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"') {
      const size_t close = section.find('"', i + 1);
      const size_t stop = close == std::string_view::npos ? section.size() : close;
      AddLiteral(&tokens, section.substr(i + 1, stop - i - 1));
      i = stop;
    } else if (c == '\\') {
      if (i + 1 < section.size()) AddLiteral(&tokens, section.substr(++i, 1));
    } else if (c == '0' || c == '#') {
      tokens.push_back({c == '0' ? Kind::kZero : Kind::kHash, {}});
      seen_placeholder = true;
    } else if (c == '.' && !seen_point) {
      tokens.push_back({Kind::kPoint, {}});
      seen_point = true;
    } else if (c == ',') {
      tokens.push_back({Kind::kComma, {}});
    } else if (c == '%') {
      tokens.push_back({Kind::kPercent, {}});
    } else if ((c == 'E' || c == 'e') && seen_placeholder && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      tokens.push_back({Kind::kExponent, std::string(section.substr(i, 2))});
      ++i;
    } else {
      AddLiteral(&tokens, section.substr(i, 1));
    }
  }
  return tokens;
}

bool IsPlaceholder(const Token& t) { return t.kind == Kind::kZero || t.kind == Kind::kHash; }

// Splits at ";" outside quotes and escapes.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '"') {
      quoted = !quoted;
    } else if (pattern[i] == '\\' && !quoted) {
      ++i;
    } else if (pattern[i] == ';' && !quoted) {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

// The integer part: digits fill the placeholders from the right; the
// leftmost placeholder takes every digit that is left; literals stay where
// they stand. Group commas follow the digits' places, whichever
// placeholder shows them.
std::string RenderInteger(const std::vector<Token>& tokens, std::string digits, bool grouping) {
  int placeholders = 0;
  int required = 0;  // placeholders from the first "0" to the point
  for (const Token& t : tokens) {
    if (!IsPlaceholder(t)) continue;
    ++placeholders;
    if (required > 0 || t.kind == Kind::kZero) ++required;
  }
  if (static_cast<int>(digits.size()) < required) digits.insert(0, required - digits.size(), '0');
  const size_t total = digits.size();
  auto piece = [&](size_t from, size_t to) {
    std::string s;
    for (size_t p = from; p < to; ++p) {
      s += digits[p];
      const size_t place = total - 1 - p;
      if (grouping && place > 0 && place % 3 == 0) s += ',';
    }
    return s;
  };
  std::vector<std::string> pieces;
  size_t left = total;
  int seen = 0;
  for (size_t k = tokens.size(); k-- > 0;) {
    const Token& t = tokens[k];
    if (t.kind == Kind::kLiteral) {
      pieces.push_back(t.text);
    } else if (IsPlaceholder(t)) {
      if (++seen == placeholders) {
        pieces.push_back(piece(0, left));
        left = 0;
      } else if (left > 0) {
        pieces.push_back(piece(left - 1, left));
        --left;
      }
    }
  }
  std::string out;
  for (size_t k = pieces.size(); k-- > 0;) out += pieces[k];
  return out;
}

// Fraction placeholders take the digits in order; trailing zeros under
// "#" are dropped.
std::string RenderFraction(const std::vector<Token>& tokens, const std::string& digits) {
  int last_shown = -1;
  int index = 0;
  for (const Token& t : tokens) {
    if (!IsPlaceholder(t)) continue;
    if (t.kind == Kind::kZero || digits[index] != '0') last_shown = index;
    ++index;
  }
  std::string out;
  index = 0;
  for (const Token& t : tokens) {
    if (t.kind == Kind::kLiteral) {
      out += t.text;
    } else if (t.kind == Kind::kComma) {
      out += ',';
    } else if (t.kind == Kind::kPercent) {
      out += '%';
    } else if (IsPlaceholder(t)) {
      if (index <= last_shown) out += digits[index];
      ++index;
    }
  }
  return out;
}

// The exponent part: its placeholders show the exponent, at least as many
// digits as there are "0"s; "E+" always shows the sign, "E-" only a minus.
std::string RenderExponent(const Token& letter, const std::vector<Token>& tokens, int exponent) {
  int zeros = 0;
  for (const Token& t : tokens) zeros += t.kind == Kind::kZero;
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(digits.size()) < zeros) digits.insert(0, zeros - digits.size(), '0');
  std::string out(1, letter.text[0]);
  if (exponent < 0)
    out += '-';
  else if (letter.text[1] == '+')
    out += '+';
  bool placed = false;
  for (const Token& t : tokens) {
    if (t.kind == Kind::kLiteral) {
      out += t.text;
    } else if (t.kind == Kind::kComma || t.kind == Kind::kPercent) {
      out += t.kind == Kind::kComma ? "," : "%";
    } else if (IsPlaceholder(t) && !placed) {
      out += digits;
      placed = true;
    }
  }
  if (!placed) out += digits;
  return out;
}

// One section of a pattern, taken apart once: what FormatSection needs of
// it whatever the value.
struct Section {
  bool empty = false;  // the general number form
  bool any_placeholder = false;
  std::string literal_only;    // what a section without placeholders shows
  std::vector<Token> integer;  // commas that group or scale taken out
  std::vector<Token> fraction;
  bool has_point = false;
  std::vector<Token> exponent_part;
  Token exponent_letter{Kind::kLiteral, {}};
  bool has_exponent = false;
  int percents = 0;  // each multiplies by 100
  int scalings = 0;  // commas ending the integer part: each divides by 1000
  bool grouping = false;
  int decimals = 0;
  int integer_places = 0;
  // Digits and a point only ("0.0", "#0.00", "0"): the number's digits as
  // they are, the integer part padded to `required` digits.
  bool plain = false;
  int required = 0;
};

Section CompileSection(std::string_view text) {
  Section sec;
  if (text.empty()) {
    sec.empty = true;
    return sec;
  }
  const std::vector<Token> tokens = Tokenize(text);

  size_t exponent_at = tokens.size();
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind == Kind::kExponent) {
      exponent_at = k;
      break;
    }
  }
  size_t point_at = exponent_at;
  for (size_t k = 0; k < exponent_at; ++k) {
    if (tokens[k].kind == Kind::kPoint) point_at = k;
  }
  std::vector<Token> integer(tokens.begin(), tokens.begin() + point_at);
  sec.has_point = point_at < exponent_at;
  if (sec.has_point)
    sec.fraction.assign(tokens.begin() + point_at + 1, tokens.begin() + exponent_at);
  sec.has_exponent = exponent_at < tokens.size();
  if (sec.has_exponent) {
    sec.exponent_letter = tokens[exponent_at];
    sec.exponent_part.assign(tokens.begin() + exponent_at + 1, tokens.end());
  }

  for (const Token& t : tokens) sec.any_placeholder = sec.any_placeholder || IsPlaceholder(t);

  // Percent signs anywhere scale; commas of the integer part group when
  // they stand between placeholders and scale when they end it.
  for (const Token& t : tokens) sec.percents += t.kind == Kind::kPercent;
  size_t first = integer.size(), last = integer.size();
  for (size_t k = 0; k < integer.size(); ++k) {
    if (IsPlaceholder(integer[k])) {
      if (first == integer.size()) first = k;
      last = k;
    }
  }
  for (size_t k = 0; k < integer.size(); ++k) {
    Token& t = integer[k];
    if (t.kind == Kind::kComma && first != integer.size() && k > first) {
      if (k < last)
        sec.grouping = true;
      else
        ++sec.scalings;
      continue;
    }
    if (t.kind == Kind::kComma) t = {Kind::kLiteral, ","};
    if (t.kind == Kind::kPercent) t = {Kind::kLiteral, "%"};
    sec.integer.push_back(t);
  }
  if (!sec.any_placeholder) {
    // No place for the number: the pattern shows its own text only.
    for (const Token& t : tokens) {
      if (t.kind == Kind::kLiteral)
        sec.literal_only += t.text;
      else if (t.kind == Kind::kPoint)
        sec.literal_only += '.';
      else if (t.kind == Kind::kComma)
        sec.literal_only += ',';
      else if (t.kind == Kind::kPercent)
        sec.literal_only += '%';
    }
    return sec;
  }

  for (const Token& t : sec.fraction) sec.decimals += IsPlaceholder(t);
  for (const Token& t : sec.integer) sec.integer_places += IsPlaceholder(t);
  if (sec.integer_places == 0) {
    // ".00" still shows the integer digits, just before the point.
    sec.integer.push_back({Kind::kHash, {}});
  }
  sec.plain = !sec.has_exponent && sec.percents == 0 && sec.scalings == 0 && !sec.grouping;
  for (const Token& t : sec.integer) {
    sec.plain = sec.plain && IsPlaceholder(t);
    if (sec.required > 0 || t.kind == Kind::kZero) ++sec.required;
  }
  for (const Token& t : sec.fraction) sec.plain = sec.plain && t.kind == Kind::kZero;
  return sec;
}

// One section applied to a non-negative value.
void FormatSection(double v, const Section& sec, std::string* out) {
  if (sec.empty) {
    *out += GeneralNumber(v);
    return;
  }
  for (int i = 0; i < sec.percents; ++i) v *= 100.0;
  for (int i = 0; i < sec.scalings; ++i) v /= 1000.0;
  if (!sec.any_placeholder) {
    *out += sec.literal_only;
    return;
  }

  // "%" can carry a value near the top of the double range past it.
  CheckFinite(v, "FormatNumber");
  Decimal d = ToDecimal15(v);
  int exponent = 0;
  if (sec.has_exponent && d.size > 0) {
    const int leading = sec.integer_places > 0 ? sec.integer_places : 1;
    exponent = d.point - leading;
    d.point = leading;
    RoundDecimal(&d, sec.decimals);
    if (d.point > leading) {  // 9.99 became 10.0
      --d.point;
      ++exponent;
    }
  } else {
    RoundDecimal(&d, sec.decimals);
  }

  if (sec.plain) {
    // What RenderInteger and RenderFraction make of such a section, without
    // walking its tokens.
    AppendIntegerDigits(d, sec.required, out);
    if (sec.has_point) {
      *out += '.';
      AppendFractionDigits(d, sec.decimals, out);
    }
    return;
  }
  *out += RenderInteger(sec.integer, IntegerDigits(d), sec.grouping);
  if (sec.has_point) *out += '.' + RenderFraction(sec.fraction, FractionDigits(d, sec.decimals));
  if (sec.has_exponent) *out += RenderExponent(sec.exponent_letter, sec.exponent_part, exponent);
}

}  // namespace

// A whole pattern taken apart: its sections, positive;negative;zero.
struct NumberPattern::Sections {
  std::vector<Section> sections;
};

namespace {

std::shared_ptr<const NumberPattern::Sections> CompilePattern(std::string_view pattern) {
  auto p = std::make_shared<NumberPattern::Sections>();
  for (std::string_view text : SplitSections(pattern)) p->sections.push_back(CompileSection(text));
  return p;
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The patterns a program formats with are few and used over and over (a
// tag's pattern once for its cell and again for each summary of each of
// its rows): each is taken apart once. Per thread, so no lock is needed;
// what is handed out stays valid when the map is cleared.
const std::shared_ptr<const NumberPattern::Sections>& CompiledPattern(std::string_view pattern) {
  constexpr size_t kMaxKept = 256;
  thread_local std::unordered_map<std::string, std::shared_ptr<const NumberPattern::Sections>,
                                  TextHash, std::equal_to<>>
      kept;
  auto it = kept.find(pattern);
  if (it != kept.end()) return it->second;
  if (kept.size() >= kMaxKept) kept.clear();
  return kept.emplace(std::string(pattern), CompilePattern(pattern)).first->second;
}

std::string FormatWithSections(double v, const std::vector<Section>& sections) {
  std::string out;
  if (v < 0 && sections.size() >= 2 && !sections[1].empty) {
    FormatSection(-v, sections[1], &out);
  } else if (v == 0 && sections.size() >= 3 && !sections[2].empty) {
    FormatSection(0.0, sections[2], &out);
  } else {
    if (v < 0) out += '-';
    FormatSection(std::fabs(v), sections[0], &out);
  }
  return out;
}

}  // namespace

std::string GeneralNumber(double v) {
  CheckFinite(v, "GeneralNumber");
  if (v == 0.0) return "0";
  const Decimal d = ToDecimal15(v);
  const std::string_view digits = d.Digits();
  std::string out = v < 0 ? "-" : "";
  const int exponent = d.point - 1;
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    const std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    out += exponent < 0 ? "E-" : "E+";
    if (e.size() < 2) out += '0';
    out += e;
  } else if (d.point <= 0) {
    out += "0.";
    out.append(-d.point, '0');
    out += digits;
  } else if (d.point >= d.size) {
    out += digits;
    out.append(d.point - d.size, '0');
  } else {
    out += digits.substr(0, d.point);
    out += '.';
    out += digits.substr(d.point);
  }
  return out;
}

NumberPattern::NumberPattern(std::string_view pattern)
    : general_(pattern.empty()), sections_(general_ ? nullptr : CompiledPattern(pattern)) {}

std::string FormatNumber(double v, std::string_view pattern) {
  CheckFinite(v, "FormatNumber");
  if (pattern.empty()) return GeneralNumber(v);
  return FormatWithSections(v, CompiledPattern(pattern)->sections);
}

std::string FormatNumber(double v, const NumberPattern& pattern) {
  CheckFinite(v, "FormatNumber");
  if (pattern.general_) return GeneralNumber(v);
  return FormatWithSections(v, pattern.sections_->sections);
}

std::string FormatText(std::string_view text, std::string_view pattern) {
  if (!IsNumeric(text)) return std::string(text);
  return FormatNumber(ToDouble(text), pattern);
}

}  // namespace velmori
