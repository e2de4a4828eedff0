/*
 * Computes a counter tag's increase between two readings and the text stored for it.
 * CounterDifference works out two differences: an exact one from the raw readings, which sets
 * increase and decides whether the result is invalid or negative, and one from the readings as the
 * tag's pattern shows them, which gives the text. CounterMemoryText shortens a reading's general
 * form to at most 12 characters where it can.
 */
#include "core/values/counter.h"

#include "core/values/value_text.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

constexpr size_t kMemoryTextChars = 12;

// A reading as the tag's pattern shows it, read back as a number.
double Shown(double reading, std::string_view pattern) {
  return ReadCellValue(FormatValueText(reading, pattern));
}

}  // namespace

CounterResult CounterDifference(double current, double previous, std::string_view pattern,
                                double factor, double pulse_max, double limit) {
  const double shown_current = Shown(current, pattern);
  const double shown_previous = Shown(previous, pattern);
  // Wrap is judged on the shown values: with pattern "0", readings 5.4 and 5.2 both show as 5, so
  // there is no wrap.
  CounterResult result{CounterResult::kValue, "", shown_current < shown_previous, 0};
  double raw;
  double shown;
  if (!result.wrapped) {
    raw = (current - previous) * factor;
    shown = (shown_current - shown_previous) * factor;
  } else {
    // pulse_max 10000, previous 9990, current 5 and factor 1 give 15.
    raw = (pulse_max - previous + current) * factor;
    shown = (pulse_max - shown_previous + shown_current) * factor;
  }
  result.increase = raw;
  // The limit is checked on the exact increase, which increase keeps even when the text marks the
  // result invalid.
  if (raw > limit) {
    result.kind = CounterResult::kInvalid;
    result.text = std::string(kInvalidValueText);
  } else if (raw < 0) {
    result.kind = CounterResult::kNegative;
    result.text = FormatValueText(0, pattern);
  } else {
    result.text = FormatValueText(shown, pattern);
  }
  return result;
}

std::string CounterMemoryText(double reading) {
  std::string text = GeneralNumber(reading);
  if (text.size() <= kMemoryTextChars) return text;
  // Exponent forms are returned whole, since cutting them would lose the exponent.
  if (text.find_first_of("Ee") != std::string::npos) return text;
  const size_t point = text.find('.');
  const size_t integer_chars = point == std::string::npos ? text.size() : point;
  if (integer_chars > kMemoryTextChars) return text;
  // Digits are cut, not rounded: "1234567.891234" becomes "1234567.8912", and "123456789012.5"
  // becomes "123456789012" once the trailing point is dropped.
  text.resize(kMemoryTextChars);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace velmori
