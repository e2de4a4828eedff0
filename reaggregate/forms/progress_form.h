#ifndef VELMORI_REAGGREGATE_FORMS_PROGRESS_FORM_H_
#define VELMORI_REAGGREGATE_FORMS_PROGRESS_FORM_H_

// The progress window frmSai: runs the slot loop over a range while it is
// shown, modal over the range form. The loop works on a thread of its own,
// so the window stays painted and キャンセル is taken while a slot's
// program runs; the loop stops after that slot, or at once while it waits
// for the flag.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <string>
#include <thread>

#include "platform/notice/message_seam.h"
#include "reaggregate/slot_loop.h"

namespace velmori {

class ProgressForm : public QDialog {
 public:
  ProgressForm(QWidget* parent, MessageSeam& messages, SlotLauncher& launcher,
               std::string program_folder, SlotLoopSettings settings = {});
  ~ProgressForm() override;

  // Shows the window modally and runs the slots from `first` to `last`;
  // returns when the loop has ended and the window is hidden again. The
  // wait cursor, set by the caller, is back to normal by then. A loop that
  // stopped at a slot says so in a notice first.
  SlotLoopResult Run(ReaggregateMode mode, DateTime first, DateTime last);

  // Whether キャンセル has been pressed during the present run.
  bool cancel_requested() const { return cancel_; }

  // Esc and the window's close act as キャンセル.
  void reject() override;

 private:
  void Cancel();
  void Finish();

  MessageSeam& messages_;
  SlotLauncher& launcher_;
  std::string program_folder_;
  SlotLoopSettings settings_;
  QLabel* progress_text_;
  QPushButton* cancel_button_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  ReaggregateMode mode_ = ReaggregateMode::kReports;
  SlotLoopResult result_;
};

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_FORMS_PROGRESS_FORM_H_
