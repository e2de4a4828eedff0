/*
 * Builds frmMain, a column of four buttons: export and import of the settings, the tag-master tool
 * and close. Export and import first check the transfer database and then open frmFD by kind
 * through the dialog list, passing this dialog's drive function and the chosen direction. fd_mode_
 * keeps the last direction for which the check passed.
 */
#include "settings/forms/engineer_tools_form.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/settings_transfer.h"
#include "settings/tag_master_tool.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeEngineerToolsForm(const DialogContext& context) {
  return std::make_unique<EngineerToolsForm>(context);
}

EngineerToolsForm::EngineerToolsForm(const DialogContext& context)
    : SettingsDialog(context), drives_(context.drives) {
  Build();
}

void EngineerToolsForm::Build() {
  MakeFixedDialog(this, "frmMain", "エンジニアツール");
  QPushButton* do_export = MakeButton(this, "Command2", "設定情報のエクスポート",
                                      "帳票の設定情報を指定ドライブにコピーします。");
  QPushButton* do_import = MakeButton(this, "Command3", "設定情報のインポート",
                                      "帳票の設定情報を指定ドライブからDBに展開します。");
  QPushButton* tag_tool = MakeButton(
      this, "Command1", "タグマスター編集（EXCEL)",
      "タグマスター情報をEXCELシートに出力し、編集ファイルをインポートする事が可能です。");
  QPushButton* close = MakeButton(this, "cmdEnd", "終  了", "画面を閉じます。");

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 24, 28, 24);
  column->setSpacing(12);
  for (QPushButton* b : {do_export, do_import, tag_tool, close}) {
    b->setMinimumSize(280, 40);
    column->addWidget(b);
  }
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(do_export, &QPushButton::clicked, this, [this] { OpenDriveChoice(kFdExport); });
  connect(do_import, &QPushButton::clicked, this, [this] { OpenDriveChoice(kFdImport); });
  connect(tag_tool, &QPushButton::clicked, this,
          [this] { Handle([&] { OpenTagMasterTool(seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void EngineerToolsForm::OpenDriveChoice(int16_t fd_mode) {
  Handle([&] {
    // A failed check returns before fd_mode_ changes, so no frmFD opens and fd_mode() keeps its
    // former value.
    if (!CheckTransferDatabase(session(), seam())) return;
    fd_mode_ = fd_mode;
    // The context from Over() gets the drive function and the direction, which frmFD reads in its
    // constructor.
    DialogContext choice = Over();
    choice.drives = drives_;
    choice.fd_mode = fd_mode_;
    OpenDialog(DialogKind::kDriveChoice, choice);
  });
}

}  // namespace velmori
