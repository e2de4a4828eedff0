#ifndef VELMORI_TESTSUPPORT_QT_HELD_WRITE_H_
#define VELMORI_TESTSUPPORT_QT_HELD_WRITE_H_

// A window's database work while another program writes: a second
// connection holds the database's write lock, as an aggregation run does,
// while a button is pressed.

#include <QApplication>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/scripted_messages.h"

namespace velmori::test {

// What the window did meanwhile: whether its timer ran before the writer
// let go, and whether the wait cursor was up then.
struct WhileHeld {
  bool painted = false;
  bool wait_cursor = false;
};

// Runs `press` with the write lock of the database at `path` held. The
// writer lets go once the window has run its timer; without that, after
// a while, so that a frozen window fails the test instead of hanging it.
WhileHeld PressWhileAWriterHolds(const std::string& path, const std::function<void()>& press);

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
