#include "settings/forms/engineer_tools_form.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/drive_choice_form.h"
#include "settings/settings_transfer.h"
#include "settings/tag_master_tool.h"

namespace velmori {

EngineerToolsForm::EngineerToolsForm(SettingsSession& session, MessageSeam& seam, DriveList drives,
                                     QWidget* parent)
    : SettingsDialog(seam, &session, parent), drives_(std::move(drives)) {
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
    if (!CheckTransferDatabase(session(), seam())) return;
    fd_mode_ = fd_mode;
    DriveChoiceForm dialog(session(), seam(), fd_mode_, drives_(), this);
    dialog.exec();
  });
}

}  // namespace velmori
