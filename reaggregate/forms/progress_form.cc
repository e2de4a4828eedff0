#include "reaggregate/forms/progress_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QString>
#include <QVBoxLayout>
#include <utility>

#include "platform/qt/qt_window.h"

namespace velmori {

ProgressForm::ProgressForm(QWidget* parent, MessageSeam& messages, SlotLauncher& launcher,
                           std::string program_folder, SlotLoopSettings settings)
    : QDialog(parent),
      messages_(messages),
      launcher_(launcher),
      program_folder_(std::move(program_folder)),
      settings_(settings) {
  setObjectName("frmSai");
  setWindowTitle("再集計処理");
  setModal(true);

  progress_text_ = new QLabel(this);
  progress_text_->setObjectName("lblMsg");
  // Room for the longest progress text, so the window keeps its size.
  progress_text_->setMinimumWidth(progress_text_->fontMetrics().horizontalAdvance(
                                      "0000年00月00日 00時 00分 データ再集計中・・・") +
                                  24);
  cancel_button_ = new QPushButton("キャンセル", this);
  cancel_button_->setObjectName("cmdEnd");
  cancel_button_->setToolTip("再集計を終了します。");
  cancel_button_->setAutoDefault(false);
  connect(cancel_button_, &QPushButton::clicked, this, [this] { Cancel(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_button_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);
  layout->addWidget(progress_text_);
  layout->addLayout(buttons);
  MakeFixedDialog(this);
}

ProgressForm::~ProgressForm() {
  // Ends only after its loop: the loop's last slot finishes first.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

SlotLoopResult ProgressForm::Run(ReaggregateMode mode, DateTime first, DateTime last) {
  mode_ = mode;
  cancel_ = false;
  result_ = {};
  progress_text_->clear();
  cancel_button_->setEnabled(true);
  CentreOnScreen(this);

  SlotLoopView view;
  view.show_progress = [this](const std::string& text) {
    const QString shown = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        this, [this, shown] { progress_text_->setText(shown); }, Qt::QueuedConnection);
  };
  view.cancel_requested = [this] { return cancel_.load(); };
  worker_ = std::thread([this, mode, first, last, view] {
    result_ = RunSlotLoop(mode, first, last, program_folder_, launcher_, view, settings_);
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  exec();
  return result_;
}

// The button stays as it is: the loop takes the press when the running
// slot has ended or been stopped, or at once while it waits for the flag.
void ProgressForm::Cancel() { cancel_ = true; }

void ProgressForm::reject() {
  if (worker_.joinable()) Cancel();
}

void ProgressForm::Finish() {
  worker_.join();
  QApplication::restoreOverrideCursor();
  const std::string notice = SlotLoopNotice(mode_, result_);
  if (!notice.empty()) messages_.Notice(notice, "確認");
  done(0);
}

}  // namespace velmori
