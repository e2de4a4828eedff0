/*
 * Evaluates an arithmetic formula by recursive descent over its text, and reads the text twice.
 * The first pass runs with no resolver and only checks the syntax. The second pass runs with the
 * resolver and computes the value. Parser keeps one byte cursor, pos_, which each grammar method
 * moves past what it reads. It also keeps a nesting count, depth_, that a Level guard raises
 * around each sign, "^" and "(". Every failure is thrown as a Failure that names a 1-based
 * character position, found by counting UTF-8 lead bytes up to the byte offset concerned.
 */
#include "platform/text/formula.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

#include "platform/base/error.h"

namespace velmori {
namespace {

// Source name carried by every Failure thrown in this file.
constexpr char kSource[] = "EvaluateFormula";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// A byte of the form 10xxxxxx, which continues a multibyte UTF-8 character. Position skips these
// so each character counts once, and TokenText takes them along so a non-ASCII character is quoted
// whole.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Recursive descent over the text. The same parser runs twice: first
// without computing (syntax only, nothing asked of the resolver), then
// computing. Splitting the two keeps a syntax error from being masked by
// an arithmetic one that happens to come first in the text.
class Parser {
 public:
  // A null resolver puts the parser in the checking pass, where every grammar method returns 0
  // without computing. The view is not copied, so the text must outlive the parser.
  Parser(std::string_view text, const FormulaResolver* resolve) : text_(text), resolve_(resolve) {}

  // The whole text must be one expression. Blank text fails before any parsing, and anything left
  // after the expression, such as the ")" in "1)", is reported as "an operator expected".
  double Run() {
    SkipBlanks();
    if (AtEnd()) throw Failure(err::kInvalidProcedureCall, kSource, "empty expression");
    const double v = Expression();
    SkipBlanks();
    if (!AtEnd()) Expected("an operator");
    return v;
  }

 private:
  bool Computing() const { return resolve_ != nullptr; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Peek())) ++pos_;
  }

  // 1-based position in characters, so it matches what the engineer sees.
  size_t Position(size_t byte) const {
    // Example: in "Ａ+1" the "+" sits at byte 3. The three bytes of Ａ give one lead byte and two
    // continuations, so chars is 1 and the result is 2.
    size_t chars = 0;
    for (size_t i = 0; i < byte && i < text_.size(); ++i) {
      if (!IsUtf8Continuation(text_[i])) ++chars;
    }
    return chars + 1;
  }
  std::string At(size_t byte) const { return " at position " + std::to_string(Position(byte)); }

  // The token that starts at the current position, for messages.
  std::string TokenText() const {
    // Requires a character at pos_. A name runs over letters, digits and "_"; a number runs over
    // digits and points, so "1.2.3" quotes ".3" and "1e3" quotes "e3". Anything else is one
    // character with its continuation bytes.
    size_t end = pos_ + 1;
    if (IsLetter(Peek())) {
      while (end < text_.size() && IsNameChar(text_[end])) ++end;
    } else if (IsDigit(Peek()) || Peek() == '.') {
      while (end < text_.size() && (IsDigit(text_[end]) || text_[end] == '.')) ++end;
    } else {
      while (end < text_.size() && IsUtf8Continuation(text_[end])) ++end;
    }
    return std::string(text_.substr(pos_, end - pos_));
  }

  // Example: for "1+", pos_ is 2 and at the end, giving "syntax error at position 3 (end of
  // expression): ...".
  [[noreturn]] void Expected(const std::string& what) const {
    std::string d = "syntax error" + At(pos_);
    d += AtEnd() ? " (end of expression): " + what + " expected"
                 : ": " + what + " expected, found \"" + TokenText() + "\"";
    throw Failure(err::kInvalidProcedureCall, kSource, d);
  }

  [[noreturn]] static void Fail(int number, const std::string& description) {
    throw Failure(number, kSource, description);
  }

  // Catches both infinities and NaN, for example 0^-1 (infinite) and (-8)^(1/3) (NaN). op is the
  // byte offset of the operator that is quoted in the message.
  double Finite(double v, size_t op) const {
    if (!std::isfinite(v)) {
      Fail(err::kOverflow,
           "result of \"" + std::string(1, text_[op]) + "\"" + At(op) + " is not a finite number");
    }
    return v;
  }

  // Signs, "^" and "(" each open one level.
  class Level {
   public:
    // Raises depth_ on entry and throws once it passes kMaxFormulaNesting. With 200 as the limit,
    // 200 nested levels are read and the 201st fails. The destructor lowers depth_ again when the
    // level returns or unwinds.
    Level(Parser& p, size_t at) : p_(p) {
      if (++p_.depth_ > kMaxFormulaNesting) {
        Fail(err::kInvalidProcedureCall, "expression nested more than " +
                                             std::to_string(kMaxFormulaNesting) + " levels deep" +
                                             p_.At(at));
      }
    }
    ~Level() { --p_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    Parser& p_;
  };

  // Folds terms from left to right, so "10-4-3" is (10-4)-3 = 3. In the checking pass the terms
  // are 0 and are not combined.
  double Expression() {
    double v = Term();
    for (;;) {
      SkipBlanks();
      if (AtEnd() || (Peek() != '+' && Peek() != '-')) return v;
      // The operator's offset is kept before stepping past it, so Finite can name it.
      const size_t op = pos_++;
      const double r = Term();
      if (Computing()) v = Finite(text_[op] == '+' ? v + r : v - r, op);
    }
  }

  // Folds from left to right, so "48/4/2" is 6. A divisor equal to 0 fails before the division;
  // this includes -0, because -0 == 0 holds.
  double Term() {
    double v = Factor();
    for (;;) {
      SkipBlanks();
      if (AtEnd() || (Peek() != '*' && Peek() != '/')) return v;
      const size_t op = pos_++;
      const double r = Factor();
      // In the checking pass the operands are placeholders, so neither the zero check nor the
      // product applies.
      if (!Computing()) continue;
      if (text_[op] == '/') {
        if (r == 0) Fail(err::kDivisionByZero, "division by zero" + At(op));
        v = Finite(v / r, op);
      } else {
        v = Finite(v * r, op);
      }
    }
  }

  // A sign takes a Factor as its operand, so "--2" is -(-2). Because that Factor reaches Power,
  // "-2^2" is -(2^2) = -4.
  double Factor() {
    SkipBlanks();
    if (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
      const size_t op = pos_++;
      Level level(*this, op);
      const double v = Factor();
      return text_[op] == '-' ? -v : v;
    }
    return Power();
  }

  // The base is a Primary, so a signed base needs parentheses, as in "(-2)^2". The exponent is a
  // Factor, which reaches Power again, so "2^3^2" is 2^(3^2) = 512 and "2^-1" is read.
  double Power() {
    const double base = Primary();
    SkipBlanks();
    if (AtEnd() || Peek() != '^') return base;
    const size_t op = pos_++;
    Level level(*this, op);
    const double exponent = Factor();
    return Computing() ? Finite(std::pow(base, exponent), op) : 0;
  }

  // The Level for "(" is held across the inner Expression. The message for a missing ")" cites the
  // "(", so "(1" reports "at position 1".
  double Primary() {
    SkipBlanks();
    if (AtEnd()) Expected("a number, a name or \"(\"");
    const char c = Peek();
    if (c == '(') {
      const size_t open = pos_++;
      Level level(*this, open);
      const double v = Expression();
      SkipBlanks();
      if (AtEnd() || Peek() != ')') Expected("\")\" closing the \"(\"" + At(open));
      ++pos_;
      return v;
    }
    if (IsDigit(c) || c == '.') return Number();
    if (IsLetter(c)) return Name();
    // Expected never returns, so no value follows.
    Expected("a number, a name or \"(\"");
  }

  // Scans digits with an optional point and fraction; "5." and "." fail because a digit must
  // follow the point. integer_nonzero records a nonzero digit before the point, so "007" counts as
  // nonzero and "0.000…1" does not.
  double Number() {
    const size_t start = pos_;
    bool integer_nonzero = false;
    while (!AtEnd() && IsDigit(Peek())) integer_nonzero |= text_[pos_++] != '0';
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (AtEnd() || !IsDigit(Peek())) Expected("a digit after \".\"");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    if (!Computing()) return 0;
    double v = 0;
    const char* first = text_.data() + start;
    // The fixed format lets from_chars accept no exponent. The span holds only digits and at most
    // one point, both checked by the scan above.
    const auto [ptr, ec] = std::from_chars(first, text_.data() + pos_, v, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
      // Digits before the point can only overflow; a pure fraction can only
      // underflow, and then it is as good as zero.
      if (integer_nonzero) Fail(err::kOverflow, "number" + At(start) + " is too large");
      return 0;
    }
    // The conversion must consume exactly the scanned span.
    if (ec != std::errc() || ptr != text_.data() + pos_) {
      Fail(err::kInvalidProcedureCall, "number" + At(start) + " cannot be read");
    }
    return v;
  }

  // The name is scanned in both passes but resolved only in the computing pass, once for each
  // occurrence. An empty std::function is treated like a resolver that declines the name.
  double Name() {
    const size_t start = pos_;
    while (!AtEnd() && IsNameChar(Peek())) ++pos_;
    if (!Computing()) return 0;
    const std::string_view name = text_.substr(start, pos_ - start);
    double v = 0;
    if (!*resolve_ || !(*resolve_)(name, &v)) {
      Fail(err::kInvalidProcedureCall, "unknown name \"" + std::string(name) + "\"" + At(start));
    }
    // A resolver may return true with NaN or an infinity; such a value is refused here.
    if (!std::isfinite(v)) {
      Fail(err::kOverflow,
           "value of \"" + std::string(name) + "\"" + At(start) + " is not a finite number");
    }
    return v;
  }

  // Not owned; it points into the caller's string.
  std::string_view text_;
  const FormulaResolver* resolve_;
  // Byte offset into text_, not a character count.
  size_t pos_ = 0;
  // Levels currently open, kept at most kMaxFormulaNesting.
  int depth_ = 0;
};

}  // namespace

double EvaluateFormula(std::string_view expression, const FormulaResolver& resolve) {
  // The checking parser's value is discarded. Only its throwing matters, so "1/0+" is reported as
  // a syntax error.
  Parser(expression, nullptr).Run();
  const double v = Parser(expression, &resolve).Run();
  // -0.0 == 0 holds, so a negative zero such as the result of "-C" with C = 0 comes back as +0.
  return v == 0 ? 0.0 : v;
}

}  // namespace velmori
