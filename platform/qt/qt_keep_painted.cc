#include "platform/qt/qt_keep_painted.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace velmori {
namespace {

// The wait cursor for as long as the object lives.
class WaitCursor {
 public:
  WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Shown at once, before the work begins.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void RunKeepingPainted(const std::function<void()>& work) {
  WaitCursor wait;
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued: delivered by the loop even when it has not begun yet.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmori
