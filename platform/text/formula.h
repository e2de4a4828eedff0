#ifndef VELMORI_PLATFORM_FORMULA_H_
#define VELMORI_PLATFORM_FORMULA_H_

// A small arithmetic evaluator for the formulas engineers type by hand.
// It is deliberately strict: anything it cannot read exactly is a failure
// rather than a guess, because a wrong number in a report is worse than an
// empty cell.
//
// Language:
//   expression := term { ("+" | "-") term }
//   term       := factor { ("*" | "/") factor }
//   factor     := ("+" | "-") factor | power
//   power      := primary [ "^" factor ]
//   primary    := number | name | "(" expression ")"
//   number     := digits [ "." digits ] | "." digits
//   name       := a letter followed by letters, digits or "_"
// "^" binds tightest and groups to the right (2^3^2 is 2^9); a sign binds
// looser than "^", as in mathematics (-2^2 is -4), but its operand may
// itself be signed, so 2^-1, 2*-3 and 1--1 are read. There is no exponent
// notation: "1e3" is a number followed by a name, a syntax error. Spaces
// and tabs may stand between tokens. There are no functions, no implicit
// multiplication and no digit grouping ("1,5" fails).
//
// Every name is asked of the caller's resolver each time it occurs.

#include <functional>
#include <string_view>

namespace velmori {

// Sets *value and returns true for a name it knows; false declines it.
using FormulaResolver = std::function<bool(std::string_view name, double* value)>;

// Levels of parentheses and signs one expression may nest; deeper input is
// refused before the parser's recursion could exhaust the stack.
constexpr int kMaxFormulaNesting = 200;

// The value of `expression`. The text is first checked whole, so a
// malformed formula is reported as such whatever its variables hold; then
// it is computed. A zero result is returned as +0.
//
// Failures (velmori::Failure, source "EvaluateFormula"), each naming the
// 1-based character position concerned:
//   err::kInvalidProcedureCall  empty expression, syntax error, nesting
//                               deeper than kMaxFormulaNesting, a name the
//                               resolver declines;
//   err::kDivisionByZero        a divisor that is 0;
//   err::kOverflow              a number or result that is not finite
//                               (1e308*10, 0^-1, (-8)^(1/3)).
double EvaluateFormula(std::string_view expression, const FormulaResolver& resolve);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FORMULA_H_
