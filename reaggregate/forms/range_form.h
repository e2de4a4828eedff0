#ifndef VELMORI_REAGGREGATE_FORMS_RANGE_FORM_H_
#define VELMORI_REAGGREGATE_FORMS_RANGE_FORM_H_

// The range form Form1 of 再集計: the kind of data to rebuild, the first
// and the last slot, and the buttons that run the range or end the program.
// Each control carries the name the system has always given it.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>

#include "platform/notice/message_seam.h"
#include "reaggregate/forms/progress_form.h"
#include "reaggregate/reaggregate_range.h"
#include "reaggregate/slot_loop.h"

namespace velmori {

struct RangeFormServices {
  MessageSeam* messages = nullptr;
  SlotLauncher* launcher = nullptr;
  std::string program_folder;
  // Whether 集計's window is there now, and the pause before the answer
  // that nothing runs.
  std::function<bool()> aggregation_window_found;
  std::function<void(std::chrono::milliseconds)> pause;
  SlotLoopSettings loop_settings;
};

class RangeForm : public QWidget {
 public:
  // Loads the form: today's date in both date boxes, hour "1", the mode
  // 日・月・年報, and the 5分報 button offered as [5MIN] FLG says.
  explicit RangeForm(RangeFormServices services);

  // The work of the button 再集計: the range checked, then run slot by slot
  // in the progress window.
  void Reaggregate();

  ReaggregateMode mode() const;
  ProgressForm* progress_form() const { return progress_; }

 private:
  void ModeChanged();
  void FillMinutes(ReaggregateMode mode);

  RangeFormServices services_;
  QRadioButton* option_[3];
  QLineEdit* first_date_;
  QLineEdit* last_date_;
  QComboBox* first_hour_;
  QComboBox* last_hour_;
  QComboBox* first_minute_;
  QComboBox* last_minute_;
  QLabel* label_[7];
  QPushButton* run_button_;
  QPushButton* end_button_;
  ProgressForm* progress_ = nullptr;  // made at its first use, then kept
};

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_FORMS_RANGE_FORM_H_
