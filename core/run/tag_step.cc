/*
 * Runs one tag's step and turns a conversion failure into a single error-log line naming the tag,
 * rethrowing anything else.
 */
#include "core/run/tag_step.h"

#include <string>

#include "core/log/error_log.h"
#include "core/tags/tag_fields.h"

namespace velmori {

bool IsConversionFailure(const Failure& failure) {
  return failure.number() == err::kTypeMismatch || failure.number() == err::kOverflow;
}

void RunTagStep(const db::Recordset& tag, db::Recordset* rows, const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    if (!IsConversionFailure(failure)) throw;
    // A row left in add or edit mode is cancelled, so the failed tag's half-set cells are not
    // saved by a later update.
    if (rows != nullptr && rows->EditPending()) rows->CancelUpdate();
    std::string message(kTagConversionFailureMessage);
    message += TagNameOf(tag);
    message += ' ';
    message += FailureDetail(failure);
    WriteErrorLog(message, "", kErrorLogIndex);
  }
}

}  // namespace velmori
