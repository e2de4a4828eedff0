// Conversions of field values, as the programs read them.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/base/error.h"
#include "platform/db/db_value.h"

namespace velmori::db {
namespace {

constexpr char kSource[] = "DAO.Field";

[[noreturn]] void Mismatch(const std::string& why) {
  throw Failure(err::kTypeMismatch, kSource, "Type mismatch: " + why);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A number text: optional sign, digits with an optional point, optional
// exponent. No "inf" or "nan", which the engine never stores as text.
bool ParseNumberText(const std::string& raw, double* d, int64_t* i, bool* is_integer) {
  std::string s = Trim(raw);
  if (s.empty()) return false;
  size_t p = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  bool digits = false;
  bool integer = true;
  for (size_t k = p; k < s.size(); ++k) {
    char c = s[k];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' || c == 'e' || c == 'E' ||
               ((c == '+' || c == '-') && (s[k - 1] == 'e' || s[k - 1] == 'E'))) {
      integer = false;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  const char* b = s.data() + (s[0] == '+' ? 1 : 0);
  const char* e = s.data() + s.size();
  if (integer) {
    auto r = std::from_chars(b, e, *i);
    if (r.ec == std::errc() && r.ptr == e) {
      *is_integer = true;
      *d = static_cast<double>(*i);
      return true;
    }
  }
  auto r = std::from_chars(b, e, *d);
  if (r.ec != std::errc() || r.ptr != e) return false;
  *is_integer = false;
  return true;
}

int64_t RoundHalfEven(double x) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
    throw Failure(err::kOverflow, kSource, "Overflow");
  double r = std::floor(x);
  double diff = x - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r >= 9223372036854775808.0) throw Failure(err::kOverflow, kSource, "Overflow");
  return static_cast<int64_t>(r);
}

std::string GeneralNumber(double d) {
  if (d == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

std::string GeneralDate(DateTime t) {
  CivilTime c = ToCivil(t);
  char buf[48];
  if (c.hour == 0 && c.minute == 0 && c.second == 0) {
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", c.year, c.month, c.day);
  } else {
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
  }
  return buf;
}

}  // namespace

int64_t Value::AsInteger() const {
  if (const auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) return RoundHalfEven(*d);
  if (const auto* s = std::get_if<std::string>(&v_)) {
    double d;
    int64_t i;
    bool is_integer;
    if (!ParseNumberText(*s, &d, &i, &is_integer)) Mismatch("'" + *s + "' is no number");
    return is_integer ? i : RoundHalfEven(d);
  }
  if (IsNull()) Mismatch("the value is Null");
  Mismatch("a date-time is no number");
}

double Value::AsDouble() const {
  if (const auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  if (const auto* s = std::get_if<std::string>(&v_)) {
    double d;
    int64_t i;
    bool is_integer;
    if (!ParseNumberText(*s, &d, &i, &is_integer)) Mismatch("'" + *s + "' is no number");
    return d;
  }
  if (IsNull()) Mismatch("the value is Null");
  Mismatch("a date-time is no number");
}

DateTime Value::AsDateTime() const {
  if (const auto* t = std::get_if<DateTime>(&v_)) return *t;
  if (const auto* s = std::get_if<std::string>(&v_)) {
    DateTime t;
    if (!ParseDateTime(*s, &t)) Mismatch("'" + *s + "' is no date");
    return t;
  }
  if (IsNull()) Mismatch("the value is Null");
  Mismatch("a number is no date");
}

std::string Value::AsText() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v_)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v_)) return GeneralNumber(*d);
  if (const auto* t = std::get_if<DateTime>(&v_)) return GeneralDate(*t);
  return "";
}

}  // namespace velmori::db
