/*
 * Builds the 再集計 window: three mode options, start and end date boxes with hour and minute pick
 * lists, and run and end buttons. Choosing a mode refills both minute lists and shows or hides
 * them. Pressing run reads the six boxes as text and has CheckRange judge them. A refusal gets a
 * notice; otherwise the range goes to a ProgressForm made on first use and reused after. The wait
 * cursor set at the start of a run is restored here on refusal, and by the progress window's
 * Finish otherwise.
 */
#include "reaggregate/forms/range_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>
#include <exception>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/qt/qt_window.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

// Takes an explicit length, so the view need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QLabel* NamedLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QComboBox* PickList(QWidget* parent, const char* name, const char* tip) {
  auto* box = new QComboBox(parent);  // not editable: pick only
  box->setObjectName(name);
  box->setToolTip(tip);
  return box;
}

// findText gives -1 for a missing item, which leaves the box with no selection.
void SelectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

// Passes the boxes' text as typed or picked; CheckRange does all parsing.
RangeBoxes BoxesOf(const QLineEdit* date, const QComboBox* hour, const QComboBox* minute) {
  return {date->text().toStdString(), hour->currentText().toStdString(),
          minute->currentText().toStdString()};
}

}  // namespace

RangeForm::RangeForm(RangeFormServices services) : services_(std::move(services)) {
  setObjectName("Form1");
  setWindowTitle("再集計");

  const ReaggregateMode modes[] = {ReaggregateMode::kReports, ReaggregateMode::kHalfHour,
                                   ReaggregateMode::kFiveMinute};
  auto* options = new QHBoxLayout;
  // option_[i] follows the order of modes, which is the order mode() tests.
  for (int i = 0; i < 3; ++i) {
    option_[i] = new QRadioButton(Q(SpecOf(modes[i]).caption), this);
    option_[i]->setObjectName(QString("Option1(%1)").arg(i));
    options->addWidget(option_[i]);
  }
  options->addStretch();

  const char* kDateTip = "再集計する日付を指定して下さい。";
  const char* kHourTip = "再集計する時間を指定して下さい。";
  const char* kMinuteTip = "再集計する分を指定して下さい。";
  first_date_ = new QLineEdit(this);
  first_date_->setObjectName("txtDate");
  first_date_->setToolTip(kDateTip);
  last_date_ = new QLineEdit(this);
  last_date_->setObjectName("txtDate2");
  last_date_->setToolTip(kDateTip);
  first_hour_ = PickList(this, "cmbHour", kHourTip);
  last_hour_ = PickList(this, "cmbHour2", kHourTip);
  first_minute_ = PickList(this, "cmbMin", kMinuteTip);
  last_minute_ = PickList(this, "cmbMin2", kMinuteTip);
  label_[0] = NamedLabel(this, "Label1(0)", "再集計日付");
  label_[1] = NamedLabel(this, "Label1(1)", "時間");
  label_[5] = NamedLabel(this, "Label1(5)", "分");
  label_[2] = NamedLabel(this, "Label1(2)", "～");
  label_[4] = NamedLabel(this, "Label1(4)", "再集計日付");
  label_[3] = NamedLabel(this, "Label1(3)", "時間");
  label_[6] = NamedLabel(this, "Label1(6)", "分");

  run_button_ = new QPushButton("再集計", this);
  run_button_->setObjectName("cmdJikkou");
  run_button_->setToolTip("再集計を実行します。");
  end_button_ = new QPushButton("終了", this);
  end_button_->setObjectName("cmdEnd");
  end_button_->setToolTip("再集計画面を閉じます。");

  // The headings above each end's boxes, the boxes, and "～" between the
  // start and the end.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->addWidget(label_[0], 0, 0);
  grid->addWidget(label_[1], 0, 1);
  grid->addWidget(label_[5], 0, 2);
  grid->addWidget(first_date_, 1, 0);
  grid->addWidget(first_hour_, 1, 1);
  grid->addWidget(first_minute_, 1, 2);
  // "～" spans all three columns, centred between the start row and the end row.
  grid->addWidget(label_[2], 2, 0, 1, 3, Qt::AlignHCenter);
  grid->addWidget(label_[4], 3, 0);
  grid->addWidget(label_[3], 3, 1);
  grid->addWidget(label_[6], 3, 2);
  grid->addWidget(last_date_, 4, 0);
  grid->addWidget(last_hour_, 4, 1);
  grid->addWidget(last_minute_, 4, 2);
  // The date column is twice the width of a date, and the minute column is two digits wide plus 48
  // pixels.
  grid->setColumnMinimumWidth(0, first_date_->fontMetrics().horizontalAdvance("0000/00/00") * 2);
  grid->setColumnMinimumWidth(2, first_minute_->fontMetrics().horizontalAdvance("00") + 48);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(run_button_);
  buttons->addWidget(end_button_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(14);
  layout->addLayout(options);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // Tab goes as one reads the form: the mode, each end's boxes from left to
  // right, the start before the end, then the buttons.
  QWidget* const reading_order[] = {option_[0],   option_[1],    option_[2], first_date_,
                                    first_hour_,  first_minute_, last_date_, last_hour_,
                                    last_minute_, run_button_,   end_button_};
  // Chains each widget to the next; eleven widgets give ten calls.
  for (size_t i = 1; i < std::size(reading_order); ++i) {
    setTabOrder(reading_order[i - 1], reading_order[i]);
  }

  for (QRadioButton* option : option_) {
    connect(option, &QRadioButton::toggled, this, [this](bool on) {
      // toggled fires for the option turned off as well as the one turned on, so acting only on
      // true runs ModeChanged once per switch.
      if (on) ModeChanged();
    });
  }
  connect(run_button_, &QPushButton::clicked, this, [this] { Reaggregate(); });
  // Quits the whole application, not just this window.
  connect(end_button_, &QPushButton::clicked, this, [] { QApplication::quit(); });

  // Load.
  for (const std::string& hour : HourItems()) {
    first_hour_->addItem(Q(hour));
    last_hour_->addItem(Q(hour));
  }
  // Fills the minute lists before any option is checked, so they already hold the hourly mode's
  // minutes.
  FillMinutes(ReaggregateMode::kReports);
  const QString today = Q(FormatDateTime(Now(), "yyyy/mm/dd"));
  first_date_->setText(today);
  last_date_->setText(today);
  SelectText(first_hour_, "1");
  SelectText(last_hour_, "1");
  // Sized with every control shown, as the form was drawn; hiding some of
  // them later leaves its size alone.
  MakeFixedDialog(this);
  // When the five-minute mode is not offered, its option is hidden.
  option_[2]->setVisible(FiveMinuteModeOffered());
  // The option starts unchecked, so this emits toggled and ModeChanged runs.
  option_[0]->setChecked(true);  // its handler hides the minutes
}

ReaggregateMode RangeForm::mode() const {
  if (option_[0]->isChecked()) return ReaggregateMode::kReports;
  if (option_[1]->isChecked()) return ReaggregateMode::kHalfHour;
  // Falls through to five-minute mode when neither of the first two options is checked.
  return ReaggregateMode::kFiveMinute;
}

// Both lists are cleared and refilled, then set to "0", so a mode switch resets the chosen
// minutes.
void RangeForm::FillMinutes(ReaggregateMode mode) {
  for (QComboBox* box : {first_minute_, last_minute_}) {
    box->clear();
    for (const std::string& minute : MinuteItems(mode)) box->addItem(Q(minute));
    SelectText(box, "0");
  }
}

void RangeForm::ModeChanged() {
  const ReaggregateMode m = mode();
  FillMinutes(m);
  // The hourly mode's minutes stay hidden at "0": its range is whole hours.
  const bool minutes_shown = m != ReaggregateMode::kReports;
  for (QWidget* w : {static_cast<QWidget*>(label_[5]), static_cast<QWidget*>(first_minute_),
                     static_cast<QWidget*>(label_[6]), static_cast<QWidget*>(last_minute_)}) {
    w->setVisible(minutes_shown);
  }
}

// The wait cursor is set before anything else. Every path out of this method either restores it or
// leaves that to the progress window.
void RangeForm::Reaggregate() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  RangeCheck check;
  // Any std::exception thrown by CheckRange or by the running check counts as kFailed and gets
  // that verdict's notice.
  try {
    check = CheckRange(BoxesOf(first_date_, first_hour_, first_minute_),
                       BoxesOf(last_date_, last_hour_, last_minute_), [this] {
                         return IsAggregationRunning(services_.aggregation_window_found,
                                                     services_.pause);
                       });
  } catch (const std::exception&) {
    check.verdict = RangeVerdict::kFailed;
  }
  if (check.verdict != RangeVerdict::kRun) {
    QApplication::restoreOverrideCursor();
    services_.messages->Notice(RangeNotice(check.verdict), "確認");
    return;
  }
  // Created once with this form as its Qt parent and reused for later runs; its Run resets the
  // cancel flag and result each time, and blocks until the loop has ended.
  if (progress_ == nullptr) {
    progress_ = new ProgressForm(this, *services_.messages, *services_.launcher,
                                 services_.program_folder, services_.loop_settings);
  }
  // The progress window gives the pointer back when its loop has ended.
  progress_->Run(mode(), check.start, check.end);
}

}  // namespace velmori
