/*
 * Builds the watch window: ten edit boxes filled from the counter-tag keys, the minimise, register
 * and end buttons, and a timer that calls EngineWatch::RunCheck each interval. Register restarts
 * that timer after a confirmed write. End and closing the window both ask through ConfirmStop,
 * whose answer is kept in stopping_, so a window closed after End is not asked about twice.
 */
#include "enginewatch/forms/watch_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "enginewatch/counter_tags.h"
#include "platform/qt/qt_window.h"

namespace velmori {

WatchForm::WatchForm(MessageSeam& messages, EngineWatch& watch,
                     std::chrono::milliseconds check_interval)
    : messages_(messages), watch_(watch), check_interval_(check_interval) {
  setObjectName("Form1");
  setWindowTitle("enginewatch");

  auto* label = new QLabel("Skarvelカウンタタグ", this);
  label->setObjectName("Label1(0)");
  auto* boxes = new QVBoxLayout;
  boxes->setSpacing(4);
  // A configuration file that cannot be read is told; the watch over the
  // engine goes on all the same, with the boxes empty.
  CounterTags tags;
  try {
    tags = ReadCounterTags();
  } catch (const std::exception& e) {
    messages_.Notice(e.what(), "確認");
  }
  for (int i = 0; i < 10; ++i) {
    // Each box gets the form as parent, which owns and deletes it. When the read failed, tags
    // holds ten empty strings.
    counter_tags_[i] = new QLineEdit(QString::fromStdString(tags[i]), this);
    counter_tags_[i]->setObjectName(QString("txtCounter(%1)").arg(i));
    // At least as wide as 24 'M' characters in the box's own font.
    counter_tags_[i]->setMinimumWidth(
        counter_tags_[i]->fontMetrics().horizontalAdvance(QString(24, 'M')));
    boxes->addWidget(counter_tags_[i]);
  }
  auto* minimise = new QPushButton("最小化", this);
  minimise->setObjectName("Command2");
  minimise->setToolTip("収集画面を隠します。");
  auto* register_button = new QPushButton("登　　録", this);
  register_button->setObjectName("Command1");
  auto* end = new QPushButton("終　　了", this);
  end->setObjectName("cmdEnd");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(minimise);
  buttons->addStretch();
  buttons->addWidget(register_button);
  buttons->addWidget(end);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);
  layout->addWidget(label);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  check_timer_ = new QTimer(this);
  check_timer_->setObjectName("Timer1");
  // Its remaining time is exact, so a restart can be told from a run on.
  check_timer_->setTimerType(Qt::PreciseTimer);
  // The check's result is not used here; logging a failed start is left to the watch's own hook.
  connect(check_timer_, &QTimer::timeout, this, [this] { watch_.RunCheck(); });
  connect(minimise, &QPushButton::clicked, this, [this] { showMinimized(); });
  connect(register_button, &QPushButton::clicked, this, [this] { Register(); });
  connect(end, &QPushButton::clicked, this, [this] {
    if (ConfirmStop()) QApplication::quit();
  });
  MakeFixedDialog(this);
  // Started last, so the first check comes one interval after the window is built, not at once.
  check_timer_->start(check_interval_);
}

void WatchForm::Register() {
  CounterTags tags;
  for (int i = 0; i < 10; ++i) tags[i] = counter_tags_[i]->text().toStdString();
  // The next check comes one interval after the registration.
  if (RegisterCounterTags(messages_, tags)) check_timer_->start(check_interval_);
}

bool WatchForm::ConfirmStop() {
  // Kept so that closeEvent can let a close through without asking again once End was confirmed.
  stopping_ = ConfirmStopWatching(messages_);
  return stopping_;
}

void WatchForm::closeEvent(QCloseEvent* event) {
  if (stopping_ || ConfirmStop()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace velmori
