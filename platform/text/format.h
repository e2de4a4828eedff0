#ifndef VELMORI_PLATFORM_FORMAT_H_
#define VELMORI_PLATFORM_FORMAT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/datetime.h"

namespace velmori {

// Conversions between numbers and text with the rules the stored data has
// always been written and read by: "." is the decimal point whatever the
// locale, halves of integer conversions go to the even neighbour, and
// formats round their decimal digits half away from zero.

// --- Text to number -------------------------------------------------------

// Strict reading of a whole text as a number: blanks (space, tab) around
// it, an optional sign, digits with an optional "." and fraction (".5" and
// "5." are numbers), and an optional exponent "e"/"d" with optional sign
// ("1e3", "1D3"). No digit grouping, no currency signs.
bool IsNumeric(std::string_view text);
// The number of a text that IsNumeric accepts. An empty or non-numeric
// text is Failure(err::kTypeMismatch, "ToDouble", "Type mismatch"); a
// magnitude beyond the double range is Failure(err::kOverflow, "ToDouble",
// "Overflow"); one too small for a double reads as 0.
double ToDouble(std::string_view text);
// IsNumeric and ToDouble in one reading: the number of a text IsNumeric
// accepts, nullopt for any other.
std::optional<double> NumericValue(std::string_view text);

// A text read as above and rounded to a 16-bit integer, halves to the even
// neighbour (7.5 -> 8, 6.5 -> 6, -2.5 -> -2). Failures carry the source
// "ToInt16": kTypeMismatch for an empty or non-numeric text, kOverflow
// when the rounded number lies outside -32768..32767.
int16_t ToInt16(std::string_view text);

// Rounding conversions of a double, halves to the even neighbour;
// Failure(err::kOverflow, "ToInt32Rounded"/"RoundToInt16", "Overflow")
// when the rounded value does not fit (NaN and infinities included).
int32_t ToInt32Rounded(double v);
int16_t RoundToInt16(double v);

// The leading number of a text, never failing on what follows it. Blanks,
// tabs and line feeds are skipped wherever they stand, also inside the
// number ("1 2" is 12); then an optional sign, digits, "." and fraction,
// and an exponent "E" or "D" (either case) with optional sign. Reading
// stops at the first character that cannot continue the number; a text
// without a number gives 0. A magnitude beyond the double range is
// Failure(err::kOverflow, "Val", "Overflow").
double Val(std::string_view text);

// --- Number to text -------------------------------------------------------

// The general number form: at most 15 significant digits, no trailing
// zeros or point, "0." before a fraction below 1, and the exponent form
// ("1E+15", "1.5E-07", at least two exponent digits) when the decimal
// exponent of the rounded value is 15 or more or below -4. -0 gives "0".
// A non-finite value is Failure(err::kOverflow, "GeneralNumber",
// "Overflow").
std::string GeneralNumber(double v);

// A number formatted with a number pattern:
//   0      a digit, a zero where the number has none;
//   #      a digit, nothing where the number has none ("#,###" shows 0 as "");
//   .      the decimal point (the first one; later ones are literal);
//   ,      between integer placeholders: groups of three digits ("#,##0");
//          right after the last integer placeholder: divides by 1000;
//          elsewhere (before the digits, behind the point) it is literal;
//   %      multiplies by 100 and is shown;
//   E+ E- e+ e-  after placeholders: exponent form ("0.00E+00");
//   "text" and \c  literal text; every other character is literal, too;
//   ;      separates sections: positive;negative;zero (the negative
//          section shows no "-" of its own; the zero one is for exact 0).
// Digits beyond the pattern's decimals are rounded half away from zero on
// the value's 15-significant-digit decimal form, so 2.675 with "0.00" is
// "2.68" although the double lies just below 2.675. A negative value that
// rounds to zero keeps its sign ("-0.00"), as stored values always had it.
// An empty pattern gives GeneralNumber(v); a pattern without any
// placeholder gives its literal text only (with "-" for a negative value).
// A non-finite value is Failure(err::kOverflow, "FormatNumber", "Overflow").
std::string FormatNumber(double v, std::string_view pattern);

// A number pattern taken apart once, for a caller that formats several
// values with one pattern: FormatNumber with it gives what FormatNumber
// with its text gives, without finding the text's parts again. Copies
// share the parts.
class NumberPattern {
 public:
  explicit NumberPattern(std::string_view pattern);

  struct Sections;  // what format.cc makes of the text

 private:
  friend std::string FormatNumber(double v, const NumberPattern& pattern);

  bool general_;  // the empty pattern
  std::shared_ptr<const Sections> sections_;
};

std::string FormatNumber(double v, const NumberPattern& pattern);

// FormatNumber of a text that IsNumeric accepts; any other text ("*", "")
// comes back unchanged, as a stored value that is no number does.
std::string FormatText(std::string_view text, std::string_view pattern);

// --- Date-time to text ----------------------------------------------------

// A date-time formatted with a date pattern. Letters, upper or lower case
// alike:
//   yyyy  four-digit year          yy  two-digit year   y  day of the year
//   mm m  month (two digits / without a leading zero); always the month
//   dd d  day      hh h  hour (0-23)      nn n  minute      ss s  second
//   aaaa  weekday name (日曜日)           aaa  short weekday name (日)
//   ggg   era name (令和)   gg  its initial (令)   g  its letter (R)
//   ee e  year of the era (two digits / without a leading zero)
// Runs longer than these are split greedily ("ddd" is "dd" then "d").
// "text" and \c are literal, and so is every other character ("/", ":",
// "年", digits, other letters).
std::string FormatDateTime(DateTime t, std::string_view pattern);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FORMAT_H_
