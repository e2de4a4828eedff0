#ifndef VELMORI_CORE_PASSES_CALC_TAGS_H_
#define VELMORI_CORE_PASSES_CALC_TAGS_H_

// Calculated tags: a tag whose value of the slot is a formula (CALC) over
// the values that up to six other tags, its operands A to F, hold in the
// same slot of the period's rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/run/aggregation_run.h"
#include "platform/db/db.h"

namespace velmori {

// The operand texts of the tag being computed, A to F.
using OperandTexts = std::array<std::string, 6>;

// The width the hourly tables give a formula result. The current-point
// pass passes std::nullopt and keeps the result whole.
inline constexpr std::size_t kCalcResultWidth = 12;

// The line logged for a formula that cannot be computed, before the tag's
// name and the failure's detail.
inline constexpr std::string_view kCalcFailureMessage = "計算式エラー : TAGNAME = ";

// Answers the evaluator's question for a variable: one of the letters A to
// F in either case, as the whole name, is the leading number of its
// operand text ("" and a text without a number give 0). Any other name is
// declined (false) and *value is left as it was.
bool ResolveVariable(const OperandTexts& memory, std::string_view name, double* value);

// The TAG_ID of a used operand, the field ("A" to "F") holding neither
// Null, "" nor 0.
std::optional<int64_t> OperandTagId(const db::Recordset& tag, const char* field);

// The formatted result of the tag's formula over the operand texts, or
// nullopt after logging why it cannot be computed (one line naming the tag).
std::optional<std::string> ComputeFormula(const db::Recordset& tag, std::string_view formula,
                                          const OperandTexts& memory);

// The stored form of a formatted result. With a width, blanks around the
// text go and a longer text is cut to the width by dropping decimal digits
// only (and a point left last): a text whose part before the point alone
// exceeds the width, or that ends in anything but decimals (an exponent, a
// unit), is kept whole, since cutting it would change its magnitude. The
// cut does not round. Without a width the text is returned unchanged.
std::string CalcResultText(std::string text, std::optional<std::size_t> width);

// Computes the calculated tag on which the run's tag cursor stands and
// writes its cell of the run's hour slot; returns with the tag's row of
// `rows` open for writing, not stored. An empty formula, or operands none
// of which has a value, give "". A formula that cannot be computed gives ""
// and one line in the error log naming the tag; data access failures are
// not caught.
void CalcFormulaTag(AggregationRun& run, db::Recordset& rows, bool is_new,
                    std::optional<std::size_t> result_width = kCalcResultWidth);

// The tag-kind pass over every calculated tag, in tag cursor order, so a
// calculated operand sorting before the tag already holds this slot's
// value and one sorting after it still holds its earlier one.
void ProcessCalcTags(AggregationRun& run, db::Recordset& rows,
                     std::optional<std::size_t> result_width = kCalcResultWidth);

}  // namespace velmori

#endif  // VELMORI_CORE_PASSES_CALC_TAGS_H_
