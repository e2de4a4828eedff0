/*
 * Computes calculated tags for the run's hour slot. ProcessCalcTags hands each calculated tag to
 * CalcFormulaTag through RunTagKindPass. CalcFormulaTag gathers the operand texts A to F from
 * `rows` and opens the tag's own row. ComputeFormula then evaluates the formula, with
 * ResolveVariable answering for each letter. CalcResultText shortens the formatted result to the
 * column width.
 */
#include "core/passes/calc_tags.h"

#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/passes/tag_kind_pass.h"
#include "core/tags/tag_fields.h"
#include "core/values/value_text.h"
#include "platform/base/error.h"
#include "platform/db/db_empty_field.h"
#include "platform/text/blanks.h"
#include "platform/text/format.h"
#include "platform/text/formula.h"

namespace velmori {

std::optional<int64_t> OperandTagId(const db::Recordset& tag, const char* field) {
  const db::Value v = tag.Field(field);
  if (db::IsEmptyField(v)) return std::nullopt;
  const int64_t id = v.AsInteger();
  // A stored 0 marks an unused operand, the same as Null or an empty field.
  if (id == 0) return std::nullopt;
  return id;
}

namespace {

// Sets every operand text; true when at least one operand has a value.
bool ReadOperands(const AggregationRun& run, db::Recordset& rows, OperandTexts& memory) {
  const db::Recordset& tag = *run.tag_cursor;
  const std::string cell = SlotField(run.periods.hour_slot);
  bool any_value = false;
  for (size_t i = 0; i < memory.size(); ++i) {
    memory[i].clear();
    const std::optional<int64_t> id = OperandTagId(tag, col::kOperands[i]);
    // An unused operand, or one with no row in this period, keeps "", which ResolveVariable reads
    // as 0.
    if (!id || !FindPeriodRow(rows, *id)) continue;
    const db::Value v = rows.Field(cell);
    if (db::IsEmptyField(v)) continue;
    std::string text = v.AsText();
    // The invalid-value text counts as no value: it neither makes any_value true nor reaches the
    // formula.
    if (text == kInvalidValueText) continue;
    memory[i] = std::move(text);
    any_value = true;
  }
  return any_value;
}

}  // namespace

// Only the formula's own failures are caught here: one wrong formula must
// not cost the other tags and the roll-ups their values.
std::optional<std::string> ComputeFormula(const db::Recordset& tag, std::string_view formula,
                                          const OperandTexts& memory) {
  const std::string pattern = PatternOf(tag);
  try {
    // The evaluator skips blanks itself; the formula goes in as typed so
    // the positions it reports match the settings program's formula box.
    const double v = EvaluateFormula(formula, [&memory](std::string_view name, double* value) {
      // Names other than a single letter A to F are declined here, and the evaluator decides what
      // that means.
      return ResolveVariable(memory, name, value);
    });
    return FormatValueText(v, pattern);
  } catch (const Failure& failure) {
    std::string message(kCalcFailureMessage);
    message += TagNameOf(tag);
    message += ' ';
    message += FailureDetail(failure);
    WriteErrorLog(message, "", kErrorLogIndex);
    return std::nullopt;
  }
}

bool ResolveVariable(const OperandTexts& memory, std::string_view name, double* value) {
  if (name.size() != 1) return false;
  const char c = name[0];
  size_t index;
  if (c >= 'A' && c <= 'F') {
    // For example, "C" or "c" gives index 2, which is operand C's text in memory[2].
    index = static_cast<size_t>(c - 'A');
  } else if (c >= 'a' && c <= 'f') {
    index = static_cast<size_t>(c - 'a');
  } else {
    return false;
  }
  *value = Val(memory[index]);
  return true;
}

std::string CalcResultText(std::string text, std::optional<std::size_t> width) {
  if (!width) return text;
  text = std::string(TrimBlanks(text));
  if (text.size() <= *width) return text;
  const size_t point = text.find('.');
  // A point beyond the width means the integer part alone is too long, and cutting it would change
  // the magnitude.
  if (point == std::string::npos || point > *width) return text;
  // Anything after the point other than digits, such as an exponent, keeps the text whole.
  if (text.find_first_not_of("0123456789", point + 1) != std::string::npos) return text;
  // With width 5, "123.4567" becomes "123.4". With width 4 the point would end up last, so it
  // becomes "123".
  text.resize(point + 1 == *width ? point : *width);
  return text;
}

void CalcFormulaTag(AggregationRun& run, db::Recordset& rows, bool is_new,
                    std::optional<std::size_t> result_width) {
  const db::Recordset& tag = *run.tag_cursor;
  const std::string cell = SlotField(run.periods.hour_slot);
  const db::Value formula = tag.Field(col::kFormula);
  if (db::IsEmptyField(formula)) {
    OpenTagRowForWriting(run, rows, is_new);
    rows.SetField(cell, "");
    return;
  }

  OperandTexts memory;
  // Operands are read before the tag's row is opened, because FindPeriodRow moves `rows` onto each
  // operand's row. Opening afterwards leaves `rows` on the tag's row, as the caller expects.
  const bool any_value = ReadOperands(run, rows, memory);
  OpenTagRowForWriting(run, rows, is_new);
  if (!any_value) {
    rows.SetField(cell, "");
    return;
  }
  const std::optional<std::string> result = ComputeFormula(tag, formula.AsText(), memory);
  // A formula that failed, already logged by ComputeFormula, stores "".
  rows.SetField(cell, result ? CalcResultText(*result, result_width) : std::string());
}

void ProcessCalcTags(AggregationRun& run, db::Recordset& rows,
                     std::optional<std::size_t> result_width) {
  RunTagKindPass(
      run, rows, kCalcTag,
      [result_width](AggregationRun& r, db::Recordset& set, bool is_new) {
        CalcFormulaTag(r, set, is_new, result_width);
      },
      run.data);
}

}  // namespace velmori
