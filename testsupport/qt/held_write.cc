#include "testsupport/qt/held_write.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/db/db.h"
#include "testsupport/wait.h"

namespace velmori::test {
namespace {

// Where the window's timer, on this thread, meets the holder, on its own:
// once the holder has armed it, the timer notes what the window shows.
class WindowWatch {
 public:
  // The holder's side.
  void Arm() {
    const std::lock_guard lock(mutex_);
    armed_ = true;
  }
  // Whether the window ran its timer since Arm; waits until it has, the
  // press has returned, or the limit has passed.
  bool AwaitPainted() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitLimit, [&] { return seen_.painted || pressed_; });
    return seen_.painted;
  }
  bool PressReturned() {
    const std::lock_guard lock(mutex_);
    return pressed_;
  }

  // The window's side: `press` with the timer going.
  WhileHeld Press(const std::function<void()>& press) {
    // Three ticks: more than the one look at the events that the wait
    // cursor takes before work that holds the window.
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const QCursor* cursor = QApplication::overrideCursor();
      const std::lock_guard lock(mutex_);
      if (!armed_ || seen_.painted || ++ticks < 3) return;
      seen_.wait_cursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
      seen_.painted = true;
      changed_.notify_all();
    });
    tick.start(20);
    press();
    tick.stop();
    const std::lock_guard lock(mutex_);
    pressed_ = true;
    changed_.notify_all();
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool pressed_ = false;
  WhileHeld seen_;
};

// The connection whose statement waits for a table of this database.
std::optional<int64_t> WaitingReader(db::Database& db) {
  auto waiting = db.OpenRecordset(
      "SELECT pid FROM pg_locks WHERE NOT granted AND locktype = 'relation' AND database = "
      "(SELECT oid FROM pg_database WHERE datname = current_database())",
      db::RecordsetType::kSnapshot);
  if (waiting->Eof()) return std::nullopt;
  return waiting->Field("pid").AsInteger();
}

}  // namespace

WhileHeld PressWhileAWriterHolds(const std::string& path, const std::function<void()>& press) {
  auto writer = db::Database::Open(path);
  std::optional<db::Transaction> write(std::in_place, *writer);
  WindowWatch watch;
  watch.Arm();
  std::thread holder([&] {
    watch.AwaitPainted();
    write->Commit();
    write.reset();
  });
  const WhileHeld seen = watch.Press(press);
  holder.join();
  return seen;
}

WhileHeld PressWhileTablesAreLocked(const std::string& uri, const std::string& schema,
                                    const std::vector<std::string>& tables,
                                    const std::function<void()>& press, AfterTheWait after) {
  auto holder_db = db::Database::OpenServer(uri, schema);
  // A transaction of its own, not the layer's, which would hold back the
  // window's writes too.
  holder_db->Execute("BEGIN");
  std::string names;
  for (const std::string& table : tables) names += (names.empty() ? "[" : ", [") + table + "]";
  holder_db->Execute("LOCK TABLE " + names + " IN ACCESS EXCLUSIVE MODE");
  WindowWatch watch;
  std::string failed;
  std::thread holder([&] {
    try {
      std::optional<int64_t> reader;
      const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
      while (!(reader = WaitingReader(*holder_db)) && !watch.PressReturned() &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (reader) {
        watch.Arm();
        if (watch.AwaitPainted() && after == AfterTheWait::kEndReader) {
          holder_db->OpenRecordset("SELECT pg_terminate_backend(?) AS ended",
                                   db::RecordsetType::kSnapshot, {db::Value(*reader)});
        }
      }
      holder_db->Execute("COMMIT");
    } catch (const std::exception& e) {
      failed = e.what();
      holder_db->Close();  // lets go of the tables
    }
  });
  const WhileHeld seen = watch.Press(press);
  holder.join();
  if (!failed.empty()) ADD_FAILURE() << "the holder of the locked tables failed: " << failed;
  return seen;
}

}  // namespace velmori::test
