#include "settings/forms/keep_painted.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

#include "settings/forms/form_support.h"

namespace velmori {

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
