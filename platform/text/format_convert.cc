// Text-to-number conversions: the strict reading of a stored or configured
// number, the leading-number reading, and the rounding integer conversions.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

enum class Reading { kNumber, kNotNumber, kOverflow };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// Adds one exponent digit, saturating far beyond any double's range so a
// long run of digits cannot overflow the counter.
void AddExponentDigit(long* exponent, char c) {
  if (*exponent < 100000000) *exponent = *exponent * 10 + (c - '0');
}

// The double of sign, digits and a decimal exponent, computed with a
// locale-independent, correctly rounding reader.
Reading Compose(bool negative, std::string digits, long exponent, double* out) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    *out = 0.0;
    return Reading::kNumber;
  }
  digits.erase(0, first);
  // Magnitude: the value lies in [10^(m-1), 10^m).
  const long magnitude = static_cast<long>(digits.size()) + exponent;
  if (magnitude > 400) return Reading::kOverflow;
  if (magnitude < -400) {
    *out = 0.0;
    return Reading::kNumber;
  }
  std::string text = digits + "e" + std::to_string(exponent);
  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return Reading::kOverflow;
    value = 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return Reading::kNotNumber;
  }
  *out = negative ? -value : value;
  return Reading::kNumber;
}

constexpr double kExactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double of few digits and a small exponent, the way stored values
// mostly are ("12.3", "-0.25"): below 2^53 the digits are an exact double,
// and so is 10^k up to 10^22, so one multiplication or division rounds
// the exact quotient once, to the very double Compose's reader gives.
// False where that does not hold.
bool ComposeExact(bool negative, std::string_view whole, std::string_view fraction, long exponent,
                  double* out) {
  uint64_t digits = 0;
  int significant = 0;
  for (std::string_view part : {whole, fraction}) {
    for (char c : part) {
      if (significant > 0 || c != '0') ++significant;
      digits = digits * 10 + (c - '0');
      if (significant > 15) return false;  // 10^15 < 2^53
    }
  }
  if (digits == 0) {
    *out = 0.0;
    return true;
  }
  const long scale = exponent - static_cast<long>(fraction.size());
  if (scale < -22 || scale > 22) return false;
  double value = static_cast<double>(digits);
  if (scale < 0) {
    value /= kExactPowersOf10[-scale];
  } else {
    value *= kExactPowersOf10[scale];
  }
  *out = negative ? -value : value;
  return true;
}

Reading ReadStrict(std::string_view text, double* out) {
  size_t i = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto digits_from = [&](size_t start) {
    while (i < n && IsDigit(text[i])) ++i;
    return text.substr(start, i - start);
  };
  skip_blanks();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view whole = digits_from(i);
  std::string_view fraction;
  if (i < n && text[i] == '.') fraction = digits_from(++i);
  if (whole.empty() && fraction.empty()) return Reading::kNotNumber;
  long exponent = 0;
  if (i < n && IsExponentLetter(text[i])) {
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i == n || !IsDigit(text[i])) return Reading::kNotNumber;
    long written = 0;
    for (; i < n && IsDigit(text[i]); ++i) AddExponentDigit(&written, text[i]);
    exponent = exponent_negative ? -written : written;
  }
  skip_blanks();
  if (i != n) return Reading::kNotNumber;
  if (ComposeExact(negative, whole, fraction, exponent, out)) return Reading::kNumber;
  std::string digits(whole);
  digits += fraction;
  return Compose(negative, std::move(digits), exponent - static_cast<long>(fraction.size()), out);
}

// Rounds to the nearest integer, a half to the even neighbour. Exact for
// every double: v - floor(v) is representable.
double RoundHalfEven(double v) {
  const double floor = std::floor(v);
  const double fraction = v - floor;
  if (fraction > 0.5) return floor + 1.0;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double RoundChecked(double v, double low, double high, const char* source) {
  const double r = std::isfinite(v) ? RoundHalfEven(v) : v;
  if (!(r >= low && r <= high)) throw Failure(err::kOverflow, source, "Overflow");
  return r;
}

double ToDoubleFrom(std::string_view text, const char* source) {
  double value = 0.0;
  switch (ReadStrict(text, &value)) {
    case Reading::kNumber: return value;
    case Reading::kOverflow: throw Failure(err::kOverflow, source, "Overflow");
    case Reading::kNotNumber: break;
  }
  throw Failure(err::kTypeMismatch, source, "Type mismatch");
}

}  // namespace

bool IsNumeric(std::string_view text) {
  double unused = 0.0;
  return ReadStrict(text, &unused) == Reading::kNumber;
}

std::optional<double> NumericValue(std::string_view text) {
  double value = 0.0;
  if (ReadStrict(text, &value) != Reading::kNumber) return std::nullopt;
  return value;
}

double ToDouble(std::string_view text) { return ToDoubleFrom(text, "ToDouble"); }

int16_t ToInt16(std::string_view text) {
  return static_cast<int16_t>(
      RoundChecked(ToDoubleFrom(text, "ToInt16"), -32768.0, 32767.0, "ToInt16"));
}

int32_t ToInt32Rounded(double v) {
  return static_cast<int32_t>(RoundChecked(v, -2147483648.0, 2147483647.0, "ToInt32Rounded"));
}

int16_t RoundToInt16(double v) {
  return static_cast<int16_t>(RoundChecked(v, -32768.0, 32767.0, "RoundToInt16"));
}

double Val(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  // Blanks do not end the number; they are passed over wherever they are.
  auto skip_blanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  long exponent = 0;
  bool point = false;
  for (skip_blanks(); i < n; ++i, skip_blanks()) {
    if (IsDigit(text[i])) {
      digits += text[i];
      if (point) --exponent;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits.empty() && i < n && IsExponentLetter(text[i])) {
    // The exponent counts only when a digit follows; "1e" is 1.
    const size_t letter = i++;
    skip_blanks();
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    skip_blanks();
    if (i < n && IsDigit(text[i])) {
      long written = 0;
      for (; i < n && IsDigit(text[i]); ++i, skip_blanks()) AddExponentDigit(&written, text[i]);
      exponent += exponent_negative ? -written : written;
    } else {
      i = letter;
    }
  }
  double value = 0.0;
  if (Compose(negative, std::move(digits), exponent, &value) == Reading::kOverflow) {
    throw Failure(err::kOverflow, "Val", "Overflow");
  }
  return value == 0.0 ? 0.0 : value;
}

}  // namespace velmori
