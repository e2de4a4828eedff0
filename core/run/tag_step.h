#ifndef VELMORI_CORE_RUN_TAG_STEP_H_
#define VELMORI_CORE_RUN_TAG_STEP_H_

// One tag's step of a pass over the tags or their rows. A stored text of
// the tag that cannot be converted - a value cell that is no number (one
// typed in as "abc", or "1,235" from a pattern with digit grouping such
// as "#,##0"), a limit or factor of the tag master that is no number -
// costs that tag's cell only, as a formula that cannot be computed does:
// one line in the error log names the tag and the pass goes on with the
// next one. Ending the run there would cost every later tag its hour, run
// after run, for as long as the text stayed.
//
// Kind codes (P種別, 収集種別) stay outside the steps of the walks over the
// raw data file: they decide which of its records belongs to which tag, so
// a tag whose codes cannot be read still ends the run.

#include <functional>
#include <string_view>

#include "platform/base/error.h"
#include "platform/db/db.h"

namespace velmori {

// The line logged for such a tag, before the tag's name and the failure's
// detail.
inline constexpr std::string_view kTagConversionFailureMessage = "データ変換エラー : TAGNAME = ";

// A failure of converting a text or a number: a type mismatch or an
// overflow. A tag's step raises these only from the tag's own data.
bool IsConversionFailure(const Failure& failure);

// Runs `step` for the tag on which `tag` stands. A conversion failure is
// caught: the row the step left pending in `rows` (when given) is dropped
// and the line is logged. Any other failure leaves the step as it came.
void RunTagStep(const db::Recordset& tag, db::Recordset* rows, const std::function<void()>& step);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_TAG_STEP_H_
