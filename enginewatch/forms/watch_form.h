#ifndef VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_
#define VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_

// The window Form1 of enginewatch: the ten counter tags of the SCADA link,
// and the timer that checks for the collection engine.

#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "enginewatch/engine_watch.h"
#include "platform/notice/message_seam.h"

namespace velmori {

class WatchForm : public QWidget {
 public:
  // Loads the ten boxes and starts the timer; the first check comes one
  // interval after the start.
  WatchForm(MessageSeam& messages, EngineWatch& watch,
            std::chrono::milliseconds check_interval = kEngineCheckInterval);

  // The window's close asks as 終了 does.
  void closeEvent(QCloseEvent* event) override;

 private:
  void Register();
  bool ConfirmStop();

  MessageSeam& messages_;
  EngineWatch& watch_;
  std::chrono::milliseconds check_interval_;
  QLineEdit* counter_tags_[10];
  QTimer* check_timer_;
  bool stopping_ = false;
};

}  // namespace velmori

#endif  // VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_
