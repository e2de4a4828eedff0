// The values that result tags take from the cells the office read from
// the EXCEL link's work copy. Input: the cell's kind (one byte: empty,
// number, text, error), the number as the eight bytes of a double, then
// the tag's pattern, a line feed and the cell's text (without a line feed,
// the rest is both).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/hour_pass/excel_tags.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/text/format.h"

namespace velmori::fuzz {
namespace {

constexpr std::string_view kCell = "Result_out";

// The slot text, or nothing when the cell gives no value; a failure must
// be one the pass logs for its tag.
std::optional<std::string> SlotText(const CellValue& value, std::string_view pattern) {
  try {
    return ExcelResultText(value, kCell, pattern);
  } catch (const Failure& f) {
    Require(f.number() == err::kTypeMismatch || f.number() == err::kOverflow,
            "a result cell failed with an undocumented number");
    Require(f.number() != err::kTypeMismatch || f.description().find(kCell) != std::string::npos,
            "a result cell that is no number is not named");
    return std::nullopt;
  }
}

CellValue Cell(CellValue::Kind kind, double number, std::string_view text) {
  CellValue value;
  value.kind = kind;
  value.number = number;
  value.text = std::string(text);
  return value;
}

void Run(std::string_view input) {
  uint8_t control[9] = {};
  std::memcpy(control, input.data(), std::min(input.size(), sizeof control));
  input.remove_prefix(std::min(input.size(), sizeof control));
  const auto kind = static_cast<CellValue::Kind>(control[0] % 4);
  double number;
  std::memcpy(&number, control + 1, sizeof number);
  const TwoTexts parts = SplitAtFirstLine(input);
  const std::string_view pattern = parts.first;
  const std::string_view text = parts.second;

  const std::optional<std::string> slot = SlotText(Cell(kind, number, text), pattern);
  const std::optional<std::string> zero = SlotText(Cell(CellValue::Kind::kNumber, 0, ""), pattern);
  switch (kind) {
    case CellValue::Kind::kEmpty: Require(slot == zero, "an empty cell does not give 0"); break;
    case CellValue::Kind::kNumber: break;
    case CellValue::Kind::kText: {
      const size_t first = text.find_first_not_of(' ');
      if (first == std::string_view::npos) {
        Require(slot == zero, "a cell of blanks does not give 0");
        break;
      }
      const std::string_view trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
      std::optional<double> read;
      try {
        read = ToDouble(trimmed);
      } catch (const Failure&) {
      }
      Require(!read || slot == SlotText(Cell(CellValue::Kind::kNumber, *read, ""), pattern),
              "a number as text gives another value than the number");
      Require(IsNumeric(trimmed) || !slot, "a text that is no number gave a value");
      break;
    }
    case CellValue::Kind::kError: Require(!slot, "a formula's error gave a value"); break;
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
