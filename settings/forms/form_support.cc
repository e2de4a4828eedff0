#include "settings/forms/form_support.h"

#include <QApplication>
#include <QCursor>

#include "settings/error_notice.h"

namespace velmori {

void Guarded(MessageSeam& seam, const std::function<void()>& handler) {
  NoticeOnFailure(seam, kHandlerFailedText, handler);
}

WaitCursor::WaitCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // Shown at once, before the work holds the event loop.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace velmori
