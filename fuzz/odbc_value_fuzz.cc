// An ODBC tag's value as the driver hands it out, read into a value and
// stored as the tag's text, without a driver. Input: the column's SQL type
// (two bytes), a flag byte, the text piece size, then a pattern, a line
// feed and what the driver gives (without a line feed, the rest is both).
//
// Flags: bit 0 makes the driver misbehave: it hands out pieces from a
// script (result code, indicator, bytes) instead of the given text; bit 1
// has a well-behaved driver give no total length; bit 2 makes the column
// Null. The whole-number and double readings take the first eight bytes of
// what the driver gives.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/values/fetched_value_text.h"
#include "core/values/value_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/db/db_value.h"
#include "platform/db/odbc_column.h"

namespace velmori::fuzz {
namespace {

constexpr size_t kControlSize = 4;
using Result = odbc::TextPiece::Result;

// A driver as the fuzzer makes it, keeping what it handed out.
class FuzzedColumn final : public odbc::ColumnData {
 public:
  FuzzedColumn(std::string_view given, bool scripted, bool no_total, bool null)
      : given_(given), scripted_(scripted), no_total_(no_total), null_(null) {
    std::memcpy(&first_eight_, given.data(), std::min(given.size(), sizeof first_eight_));
  }

  std::optional<int64_t> Integer() override {
    ++calls_;
    integer_asked_ = true;
    if (null_) return std::nullopt;
    return std::bit_cast<int64_t>(first_eight_);
  }
  std::optional<double> Decimal() override {
    ++calls_;
    decimal_asked_ = true;
    if (null_) return std::nullopt;
    return std::bit_cast<double>(first_eight_);
  }
  odbc::TextPiece NextText(std::span<char> buffer) override {
    text_asked_ = true;
    Require(buffer.size() >= 2, "a text piece without room for a byte");
    Require(++pieces_ <= given_.size() + 2, "the text is asked for without end");
    room_handed_out_ += buffer.size() - 1;
    return scripted_ ? Scripted(buffer) : WellBehaved(buffer);
  }

  bool integer_asked() const { return integer_asked_; }
  bool decimal_asked() const { return decimal_asked_; }
  bool text_asked() const { return text_asked_; }
  int calls() const { return calls_; }
  uint64_t first_eight() const { return first_eight_; }
  size_t room_handed_out() const { return room_handed_out_; }

 private:
  // As SQLGetData does it: as much as fits, NUL-terminated, the length of
  // what was left (or no total), a warning while some is left, and no
  // data once all was given.
  odbc::TextPiece WellBehaved(std::span<char> buffer) {
    if (null_) return {Result::kSuccess, odbc::kNullDataIndicator};
    if (done_) return {};
    const size_t left = given_.size() - at_;
    const size_t n = std::min(left, buffer.size() - 1);
    std::memcpy(buffer.data(), given_.data() + at_, n);
    buffer[n] = '\0';
    at_ += n;
    done_ = n == left;
    const int64_t indicator = no_total_ ? odbc::kNoTotalIndicator : static_cast<int64_t>(left);
    return {done_ ? Result::kSuccess : Result::kSuccessWithInfo, indicator};
  }

  // Whatever the script says: a result code, a 16-bit indicator, a byte
  // count and that many bytes; a script that has run out gives no data.
  odbc::TextPiece Scripted(std::span<char> buffer) {
    if (at_ + 4 > given_.size()) return {};
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(given_[at_ + i]); };
    static constexpr Result kResults[] = {Result::kSuccess, Result::kSuccessWithInfo,
                                          Result::kNoData};
    const Result result = kResults[byte(0) % 3];
    const auto indicator = static_cast<int16_t>(byte(1) | (byte(2) << 8));
    const size_t count = std::min<size_t>(byte(3), given_.size() - at_ - 4);
    std::memset(buffer.data(), 'x', buffer.size());
    std::memcpy(buffer.data(), given_.data() + at_ + 4, std::min(count, buffer.size()));
    at_ += 4 + count;
    return {result, indicator};
  }

  std::string_view given_;
  bool scripted_, no_total_, null_;
  uint64_t first_eight_ = 0;
  size_t at_ = 0;
  bool done_ = false;
  size_t pieces_ = 0;
  size_t room_handed_out_ = 0;
  bool integer_asked_ = false, decimal_asked_ = false, text_asked_ = false;
  int calls_ = 0;
};

// The stored text, or nothing when the number cannot be formatted: it is
// not finite, lies beyond the double range, or a pattern's percent signs
// scale it out of range.
std::optional<std::string> Stored(const db::Value& v, std::string_view pattern) {
  try {
    return FetchedValueText(v, pattern);
  } catch (const Failure& f) {
    Require(f.number() == err::kOverflow, "storing a fetched value failed with another number");
    return std::nullopt;
  }
}

void CheckValue(const db::Value& v, const FuzzedColumn& column, std::string_view given,
                bool scripted, bool no_total, bool null) {
  Require(column.calls() + (column.text_asked() ? 1 : 0) == 1,
          "the column was read in more than one way");
  if (null) {
    Require(v.IsNull() || (scripted && v.IsText()), "a Null column gave a value");
  }
  if (column.integer_asked()) {
    Require(v.IsNull() || v == db::Value(std::bit_cast<int64_t>(column.first_eight())),
            "a whole number read as something else");
  } else if (column.decimal_asked()) {
    Require(v.IsNull() ||
                (v.IsDouble() && std::bit_cast<uint64_t>(v.AsDouble()) == column.first_eight()),
            "a double read as something else");
  } else if (!scripted) {
    if (null) {
      Require(v.IsNull(), "a Null text read as a value");
    } else if (no_total && given.find('\0') != std::string_view::npos) {
      // Without a length a NUL in the text may end it.
      Require(v.IsText() && given.starts_with(v.TextView()), "the text was put together wrong");
    } else {
      Require(v == db::Value(std::string(given)), "the text was put together wrong");
    }
  } else {
    Require(v.IsNull() || (v.IsText() && v.TextView().size() <= column.room_handed_out()),
            "the text holds more than the pieces could");
  }
}

void CheckStored(const db::Value& v, std::string_view pattern) {
  const std::optional<std::string> stored = Stored(v, pattern);
  if (v.IsNull() || (v.IsText() && !IsNumeric(v.TextView()))) {
    Require(stored == "", "no value was stored as something");
  }
  // A whole number stores as its decimal text does.
  if (v.IsInteger() && std::abs(v.AsDouble()) < 0x1p53) {
    Require(stored == Stored(db::Value(std::to_string(v.AsInteger())), pattern),
            "a whole number and its text store differently");
  }
  // With a plain pattern every number stores as a cell the roll-ups read
  // back as that number, to the pattern's decimals and to the 15
  // significant digits that numbers are formatted with.
  // A number within a rounding of the largest double is left out: its 15
  // digits round past it, and the text no longer reads as a number.
  const std::optional<std::string> plain = Stored(v, "0.000");
  if (plain && !plain->empty()) {
    const double number = v.IsText() ? ToDouble(v.TextView()) : v.AsDouble();
    if (std::fabs(number) > 1.7976931348623e308) return;
    Require(ClassifyCell(*plain) == CellKind::kValue, "a stored number is no value cell");
    const double read = ReadCellValue(*plain);
    Require(std::fabs(read - number) <= 0.0005 + std::fabs(number) * 1e-14,
            "a stored number reads back as another");
  }
}

void Run(std::string_view input) {
  std::array<uint8_t, kControlSize> control{};
  std::memcpy(control.data(), input.data(), std::min(input.size(), kControlSize));
  input.remove_prefix(std::min(input.size(), kControlSize));
  const auto sql_type = static_cast<int16_t>(control[0] | (control[1] << 8));
  const bool scripted = control[2] & 1;
  const bool no_total = control[2] & 2;
  const bool null = control[2] & 4;
  const size_t piece_size = 2 + control[3] % 31;
  const TwoTexts parts = SplitAtFirstLine(input);

  FuzzedColumn column(parts.second, scripted, no_total, null);
  const db::Value v = odbc::ReadColumn(sql_type, column, piece_size);
  CheckValue(v, column, parts.second, scripted, no_total, null);
  CheckStored(v, parts.first);
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
