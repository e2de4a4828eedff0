#ifndef VELMORI_TESTSUPPORT_QT_HELD_WRITE_H_
#define VELMORI_TESTSUPPORT_QT_HELD_WRITE_H_

// A window's database work while another connection holds the database:
// its write lock, as an aggregation run does, or tables of a server's
// database locked against every read, as a stalled server keeps a read
// waiting; meanwhile a button is pressed.

#include <QApplication>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/scripted_messages.h"

namespace velmori::test {

// What the window did meanwhile: whether its timer ran before the holder
// let go, and whether the wait cursor was up then.
struct WhileHeld {
  bool painted = false;
  bool wait_cursor = false;
};

// Runs `press` with the write lock of the database at `path` held. The
// writer lets go once the window has run its timer; without that, after
// a while, so that a frozen window fails the test instead of hanging it.
WhileHeld PressWhileAWriterHolds(const std::string& path, const std::function<void()>& press);

// What the holder of locked tables does once the window has run its timer
// while a read of it waited for them.
enum class AfterTheWait {
  kLetGo,      // the read goes on
  kEndReader,  // the reader's connection is ended: the read fails, as
               // when the server gives up
};

// Runs `press` with `tables` of `schema` of the server's database `uri`
// locked against every read. Here `painted` tells that the window ran its
// timer while one of its reads waited for the tables; the holder then does
// `after`. A read that never comes, or a window that stays frozen, makes
// the holder let go after a while, so the test fails instead of hanging.
WhileHeld PressWhileTablesAreLocked(const std::string& uri, const std::string& schema,
                                    const std::vector<std::string>& tables,
                                    const std::function<void()>& press,
                                    AfterTheWait after = AfterTheWait::kLetGo);

// The seam as the tests answer it, noting whether the wait cursor stood
// while each box waited for its answer.
class CursorWatchingMessages : public ScriptedMessages {
 public:
  MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                 MsgIcon icon) override {
    if (QApplication::overrideCursor() != nullptr) under_wait_cursor.emplace_back(text);
    return ScriptedMessages::Show(text, title, buttons, icon);
  }
  std::vector<std::string> under_wait_cursor;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_QT_HELD_WRITE_H_
