/*
 * Computes the calculated tags of an interval slot from operand values held in the same slot's
 * rows. ProcessCalcTagsInterval walks the tag cursor and, for each calculated tag, looks up its
 * row and calls CalcFormulaIntervalTag. That call reads the operands, reopens the row through
 * OpenCalcRow and sets DATA, and the caller then stores it with Update. slot_rows is shared by all
 * these steps, so its position moves between them.
 */
#include "interval/interval_calc.h"

#include <optional>
#include <string>

#include "core/databases/schema_names.h"
#include "core/passes/calc_tags.h"
#include "core/run/aggregation_run.h"
#include "core/run/tag_step.h"
#include "core/tags/tag_fields.h"
#include "interval/interval_value.h"

namespace velmori {
namespace {

// Fills the operand texts from the slot's rows; true when at least one
// operand has a value.
bool ReadIntervalOperands(const db::Recordset& tag, db::Recordset& slot_rows,
                          OperandTexts& memory) {
  bool any_value = false;
  for (size_t i = 0; i < memory.size(); ++i) {
    // Each slot is cleared first, so values from the previous tag cannot carry over into this one.
    memory[i].clear();
    const std::optional<int64_t> id = OperandTagId(tag, col::kOperands[i]);
    // An operand without an id or without a row stays empty text.
    if (!id || !FindPeriodRow(slot_rows, *id)) continue;
    const db::Value v = slot_rows.Field(col::kData);
    if (v.IsNull()) continue;
    memory[i] = v.AsText();
    any_value = true;
  }
  return any_value;
}

// Finds the tag's row again (reading the operands moved the set) for
// writing, or adds it dated the slot's end.
void OpenCalcRow(const IntervalRun& run, db::Recordset& slot_rows, bool is_new) {
  const int64_t tag_id = TagIdOf(*run.tag_cursor);
  if (is_new) {
    slot_rows.AddNew();
    slot_rows.SetField(col::kTagId, tag_id);
    slot_rows.SetField(col::kDate, run.slot.end);
    return;
  }
  // The result is not checked: is_new false means the caller has just found this row.
  FindPeriodRow(slot_rows, tag_id);
  slot_rows.Edit();
}

}  // namespace

void CalcFormulaIntervalTag(const IntervalRun& run, db::Recordset& slot_rows, bool is_new) {
  const db::Recordset& tag = *run.tag_cursor;
  const db::Value formula = tag.Field(col::kFormula);
  OperandTexts memory;
  // With an empty formula the operands are not read at all (short-circuit), and any_value stays
  // false.
  const bool any_value = !formula.AsText().empty() && ReadIntervalOperands(tag, slot_rows, memory);
  OpenCalcRow(run, slot_rows, is_new);
  // Stays as constructed when no operand has a value or ComputeFormula returns nothing.
  db::Value data;
  if (any_value) {
    const std::optional<std::string> text = ComputeFormula(tag, formula.AsText(), memory);
    if (text) data = IntervalNumberOfText(*text);
  }
  slot_rows.SetField(col::kData, data);
}

void ProcessCalcTagsInterval(IntervalRun& run, db::Recordset& slot_rows, WriteGroups& groups) {
  db::Recordset& tag = *run.tag_cursor;
  tag.MoveFirst();
  while (!tag.Eof()) {
    if (TagKindOf(tag) == kCalcTag) {
      groups.BeginRow();
      RunTagStep(tag, &slot_rows, [&] {
        // The row is looked up before CalcFormulaIntervalTag reads operands and moves the set.
        const bool is_new = !FindPeriodRow(slot_rows, TagIdOf(tag));
        CalcFormulaIntervalTag(run, slot_rows, is_new);
        slot_rows.Update();
      });
      groups.EndRow();
    }
    tag.MoveNext();
  }
}

}  // namespace velmori
