#ifndef VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_
#define VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_

// The window Form1 of enginewatch: the ten counter tags of the SCADA link,
// and the timer that checks for the collection engine.

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "enginewatch/engine_watch.h"
#include "platform/message_seam.h"

namespace velmori {

class WatchForm : public QWidget {
 public:
  // Loads the ten boxes and starts the timer; the first check comes one
  // interval after the start.
  WatchForm(MessageSeam& messages, EngineWatch& watch,
            int check_interval_ms = kEngineCheckIntervalMs);

  // The window's close asks as 終了 does.
  void closeEvent(QCloseEvent* event) override;

 private:
  void Register();
  bool ConfirmStop();

  MessageSeam& messages_;
  EngineWatch& watch_;
  int check_interval_ms_;
  QLineEdit* txtCounter_[10];
  QTimer* Timer1_;
  bool stopping_ = false;
};

}  // namespace velmori

#endif  // VELMORI_ENGINEWATCH_FORMS_WATCH_FORM_H_
