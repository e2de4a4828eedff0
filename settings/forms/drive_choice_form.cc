/*
 * Builds frmFD, with a drop-down of drives, a label for the transfer direction and the run and
 * cancel buttons, and runs the settings transfer to or from the chosen drive. The drive list is
 * read once when the dialog is made, and the drop-down's entries follow drives_ in order, so an
 * entry's index picks its drive. Run closes the dialog only when RunTransfer reports success;
 * cancel rejects it.
 */
#include "settings/forms/drive_choice_form.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/qt/qt_keep_painted.h"
#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"
#include "settings/settings_transfer.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeDriveChoiceForm(const DialogContext& context) {
  return std::make_unique<DriveChoiceForm>(context);
}

DriveChoiceForm::DriveChoiceForm(const DialogContext& context)
    : SettingsDialog(context), fd_mode_(context.fd_mode), drives_(context.drives()) {
  Build();
}

void DriveChoiceForm::Build() {
  MakeFixedDialog(this, "frmFD", kNoticeTitle);
  drive_list_ = MakeList(this, "Drive1", "");
  drive_list_->setMinimumWidth(300);
  for (const Drive& drive : drives_) drive_list_->addItem(Q(drive.Entry()));
  const auto [buttons, run, cancel] =
      MakeButtonRow(this, {"Command2", "実行", ""}, {"Command1", "取消", ""});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->addWidget(MakeLabel(this, "ドライブを指定して下さい", "Label1"));
  outer->addWidget(drive_list_);
  outer->addSpacing(8);
  outer->addWidget(MakeLabel(this, TransferDirectionText(fd_mode_), "Label2"), 0, Qt::AlignCenter);
  outer->addSpacing(8);
  outer->addLayout(buttons);
  // The dialog takes the size its contents need and cannot be resized.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(run, &QPushButton::clicked, this, [this] { Run(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DriveChoiceForm::Run() {
  Handle([&] {
    const int chosen = drive_list_->currentIndex();
    // No drive listed at all reads as a drive that is not there.
    const std::filesystem::path root =
        chosen >= 0 ? std::filesystem::path(drives_[chosen].root) : std::filesystem::path();
    // On failure the dialog stays open with the same list for another choice.
    if (RunTransfer(session(), fd_mode_, root, seam(), RunKeepingPainted)) accept();
  });
}

}  // namespace velmori
