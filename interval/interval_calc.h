#ifndef VELMORI_INTERVAL_INTERVAL_CALC_H_
#define VELMORI_INTERVAL_INTERVAL_CALC_H_

// Calculated tags of an interval slot: a tag's formula over the DATA that
// its operands A to F hold in the same slot, stored as a number.

#include "core/run/write_groups.h"
#include "interval/interval_run_state.h"
#include "platform/db/db.h"

namespace velmori {

// Computes the calculated tag at the run's tag cursor and leaves its row of
// `slot_rows` (the rows of the slot's end) open for writing, not stored; a
// new row is dated the slot's end. An operand without a row or with a Null
// DATA has no value and counts as 0 in the formula. DATA is Null for an
// empty formula, for operands none of which has a value, and for a formula
// that cannot be computed, which is logged with the tag's name; the other
// tags go on.
void CalcFormulaIntervalTag(const IntervalRun& run, db::Recordset& slot_rows, bool is_new);

// Every calculated tag in tag cursor order, so a calculated operand sorting
// before the tag already holds this slot's value; each tag is a row of
// `groups` (its check point for a stop included).
void ProcessCalcTagsInterval(IntervalRun& run, db::Recordset& slot_rows, WriteGroups& groups);

}  // namespace velmori

#endif  // VELMORI_INTERVAL_INTERVAL_CALC_H_
