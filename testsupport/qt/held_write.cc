#include "testsupport/qt/held_write.h"

#include <QCursor>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/db/db.h"

namespace velmori::test {

WhileHeld PressWhileAWriterHolds(const std::string& path, const std::function<void()>& press) {
  auto writer = db::Database::Open(path);
  std::optional<db::Transaction> write(std::in_place, *writer);
  std::mutex mutex;
  std::condition_variable changed;
  WhileHeld seen;
  std::thread holder([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.painted; });
    write->Commit();
    write.reset();
  });
  // Three ticks: more than the one look at the events that the wait
  // cursor takes before work that holds the window.
  QTimer tick;
  int ticks = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (++ticks < 3) return;
    tick.stop();
    const QCursor* cursor = QApplication::overrideCursor();
    const std::lock_guard lock(mutex);
    seen.wait_cursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    seen.painted = true;
    changed.notify_all();
  });
  tick.start(20);
  press();
  WhileHeld during;
  {
    const std::lock_guard lock(mutex);
    during = seen;
  }
  holder.join();
  return during;
}

}  // namespace velmori::test
