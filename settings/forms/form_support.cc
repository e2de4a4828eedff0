/*
 * Hands the handler to NoticeOnFailure with kHandlerFailedText as the notice's text.
 */
#include "settings/forms/form_support.h"

#include "settings/error_notice.h"

namespace velmori {

void Guarded(MessageSeam& seam, const std::function<void()>& handler) {
  NoticeOnFailure(seam, kHandlerFailedText, handler);
}

}  // namespace velmori
