#ifndef VELMORI_PLATFORM_DB_VALUE_H_
#define VELMORI_PLATFORM_DB_VALUE_H_

// What a field of the database layer holds, and the two kinds of record
// set: the words the layer and its statement translation share, apart from
// the layer itself so that neither includes the other.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/text/datetime.h"

namespace velmori::db {

// A field's value. Null is a value of its own, distinct from 0 and "".
class Value {
 public:
  Value() = default;  // Null
  Value(int v) : v_(int64_t{v}) {}
  Value(int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  // A text copied from where it lies, made in place (a set reads thousands).
  explicit Value(std::string_view v) : v_(std::in_place_type<std::string>, v) {}
  Value(DateTime v) : v_(v) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInteger() const { return std::holds_alternative<int64_t>(v_); }
  bool IsDouble() const { return std::holds_alternative<double>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsDateTime() const { return std::holds_alternative<DateTime>(v_); }

  // Conversions a program relies on when it reads a field. Each fails with
  // a type-mismatch Failure for Null or for a text that is no number/date;
  // a date-time is no number. Number texts may carry blanks around them.
  int64_t AsInteger() const;  // doubles rounded half to even; overflow fails
  double AsDouble() const;
  DateTime AsDateTime() const;
  // Text of the value: Null and "" alike give "" (callers that must tell
  // them apart test IsNull first); numbers in their general form (up to 15
  // significant digits); date-times in the general date form
  // "yyyy/mm/dd h:nn:ss", the date alone at midnight.
  std::string AsText() const;
  // The text of a text value (IsText) where it lies, without a copy.
  std::string_view TextView() const { return std::get<std::string>(v_); }

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, int64_t, double, std::string, DateTime> v_;
};

enum class RecordsetType {
  kDynaset,   // writable; includes the rows added through it
  kSnapshot,  // read-only; never changes while it is open
};

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_VALUE_H_
