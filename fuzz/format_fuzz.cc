// Number texts and number patterns as the stored data and the layouts
// carry them. Input: a pattern, a line feed, a number text (without a line
// feed, the whole input is both).

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace velmori::fuzz {
namespace {

// Holds each conversion failure to an overflow or type-mismatch number, and to the name of the
// converting call as its source.
void RequireNumber(const Failure& f, std::string_view source) {
  Require(f.number() == err::kOverflow || f.number() == err::kTypeMismatch,
          "a conversion failed with an undocumented number");
  Require(f.source() == source, "a conversion failure names another source");
}

// What a formatting call gives, "(failed)" for the one failure allowed: a
// value that is no finite number, or one a pattern scales out of range.
template <typename Call>
std::string Formatted(const Call& call) {
  try {
    return call();
  } catch (const Failure& f) {
    Require(f.number() == err::kOverflow, "FormatNumber failed with another number");
    return "(failed)";
  }
}

// Formats `v` once from the raw pattern and once from the pattern parsed beforehand; both must
// give the same text, or both must fail with an overflow.
void Format(double v, std::string_view pattern, const NumberPattern& parts) {
  Require(Formatted([&] { return FormatNumber(v, pattern); }) ==
              Formatted([&] { return FormatNumber(v, parts); }),
          "the pattern taken apart beforehand formats otherwise");
}

void Run(std::string_view input) {
  const TwoTexts parts = SplitAtFirstLine(input);
  const std::string_view pattern = parts.first;
  const std::string_view text = parts.second;

  const bool numeric = IsNumeric(text);
  // The pattern is parsed once here and reused by every Format call below.
  const NumberPattern taken_apart(pattern);
  const std::optional<double> value = NumericValue(text);
  Require(value.has_value() == numeric, "NumericValue and IsNumeric disagree");
  double number = 0;
  bool have_number = false;
  try {
    number = ToDouble(text);
    have_number = true;
    Require(numeric, "ToDouble read a text IsNumeric refuses");
    Require(std::isfinite(number), "ToDouble gave a value that is not finite");
    // This is reached only once the text was required to be numeric, so `value` holds a number;
    // comparing bit patterns also tells -0.0 from 0.0.
    Require(std::bit_cast<uint64_t>(*value) == std::bit_cast<uint64_t>(number),
            "NumericValue read another number than ToDouble");
  } catch (const Failure& f) {
    RequireNumber(f, "ToDouble");
    // A numeric text may still be refused, but only when its number overflows.
    Require(!numeric || f.number() == err::kOverflow, "ToDouble refused a numeric text");
  }
  try {
    const int16_t i = ToInt16(text);
    Require(have_number && std::fabs(number - i) <= 0.5, "ToInt16 is not the rounded number");
  } catch (const Failure& f) {
    RequireNumber(f, "ToInt16");
  }
  try {
    const double v = Val(text);
    Require(std::isfinite(v), "Val gave a value that is not finite");
    Format(v, pattern, taken_apart);
  } catch (const Failure& f) {
    RequireNumber(f, "Val");
  }

  if (have_number) Format(number, pattern, taken_apart);
  // These fixed values reach cases the input alone rarely does: a negative zero, a value at a
  // rounding half, the largest finite double and the smallest denormal.
  static constexpr double kValues[] = {0.0,
                                       -0.0,
                                       2.675,
                                       -1234.5678,
                                       0.0004,
                                       999999.5,
                                       1e15,
                                       -1e-7,
                                       1.7976931348623157e308,
                                       std::numeric_limits<double>::denorm_min()};
  for (double v : kValues) Format(v, pattern, taken_apart);
  try {
    (void)FormatText(text, pattern);
  } catch (const Failure& f) {
    // The text FormatText gives is not checked; it may only return or fail with an overflow.
    Require(f.number() == err::kOverflow, "FormatText failed with another number");
  }
  (void)FormatDateTime(MakeDateTime(2024, 2, 29, 13, 5, 9), pattern);
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
