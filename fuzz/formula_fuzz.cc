// The formulas of calculated tags, with the operands A-F of a tag.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/text/formula.h"

// The resolver maps the operand letters A to F to fixed values, and any Failure the formula raises
// must carry one of three error numbers and come from EvaluateFormula.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmori;
  // Values wide enough to reach overflow, underflow and a zero divisor.
  static constexpr double kOperands[] = {1.5, -2, 0, 1e300, 3, 0.25};
  // Only one-letter names resolve, in either case: "c" becomes 'C', index 2, so its value is 0.
  // Longer names and letters outside A to F return false.
  const FormulaResolver resolve = [](std::string_view name, double* value) {
    if (name.size() != 1) return false;
    // The char is cast to unsigned char first because std::toupper is undefined for negative
    // values other than EOF.
    const int letter = std::toupper(static_cast<unsigned char>(name[0]));
    if (letter < 'A' || letter > 'F') return false;
    *value = kOperands[letter - 'A'];
    return true;
  };
  try {
    const double v = EvaluateFormula(fuzz::AsText(data, size), resolve);
    fuzz::Require(std::isfinite(v), "a formula gave a value that is not finite");
    // This rejects only negative zero; a positive zero passes because signbit is false for it.
    fuzz::Require(v != 0 || !std::signbit(v), "a formula gave -0");
  } catch (const Failure& f) {
    fuzz::Require(f.number() == err::kInvalidProcedureCall || f.number() == err::kDivisionByZero ||
                      f.number() == err::kOverflow,
                  "a formula failed with an undocumented number");
    fuzz::Require(f.source() == "EvaluateFormula", "a formula failure from another source");
  }
  return 0;
}
