/*
 * Builds the 保守 dialog: a printing frame and a storage frame whose configuration-key controls
 * keys_ places from grids, plus buttons that open other dialogs or run database operations. Key
 * values move between state_ and the controls through keys_.Read and keys_.Show. Registering hands
 * state_ and file_ to RegisterPrintStorage. Load fills both through OpenPrintStorage, using the
 * printer list from the printers_ callable taken from the context.
 */
#include "settings/forms/print_storage_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_keep_painted.h"
#include "settings/db_maintenance.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakePrintStorageForm(const DialogContext& context) {
  return std::make_unique<PrintStorageForm>(context);
}

// printers_ is stored before Build, and it is called only in Load.
PrintStorageForm::PrintStorageForm(const DialogContext& context)
    : SettingsDialog(context), printers_(context.printers) {
  Build();
}

void PrintStorageForm::Build() {
  MakeFixedDialog(this, "frmMente", "保守");
  QWidget* printing = BuildPrinting();
  QWidget* storage = BuildStorage();
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton);

  auto* columns = new QHBoxLayout;
  columns->addWidget(printing);
  // The storage frame sits at the top beside the taller printing frame.
  columns->addWidget(storage, 0, Qt::AlignTop);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // The printing frame at the left, then the storage frame.
  TabInLayoutOrder(outer);

  // Registration writes state_ into file_ and tells its results through the seam.
  connect(register_button, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterPrintStorage(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Printing: printer, paper, the fixed-time run and what it covers, and the
// dialogs of the report run's output.
QWidget* PrintStorageForm::BuildPrinting() {
  QGroupBox* printing = MakeFrame(this, "印  刷");
  auto* p = new QGridLayout(printing);
  // keys_ places the printing grid's controls, and Of then returns a placed control so that the
  // printer box can be widened.
  keys_.Place(kPrintingGrid, printing, p);
  keys_.Of(keys::kPrinterDrv)->setMinimumWidth(220);
  auto* hour = new QHBoxLayout;
  hour->addWidget(MakeLabel(printing, "時間"));
  // The scheduled-hour control sits between its two labels on row 3, spanning all four columns.
  hour->addWidget(keys_.Make(keys::kScheduledPrintHour, printing));
  hour->addWidget(MakeLabel(printing, "時 10分"));
  hour->addStretch(1);
  p->addLayout(hour, 3, 0, 1, 4);
  p->addWidget(MakeLabel(printing, "対象"), 4, 0);
  auto* kinds = new QHBoxLayout;
  // The three scheduled-report controls share row 4 beside the label.
  for (const ConfigKey* key : {&keys::kDailyReportScheduled, &keys::kMonthlyReportScheduled,
                               &keys::kYearlyReportScheduled}) {
    kinds->addWidget(keys_.Make(*key, printing));
  }
  p->addLayout(kinds, 4, 1, 1, 3);

  QPushButton* csv = MakeButton(printing, "cmdCsvOut", "ファイル出力",
                                "定時刻にＣＳＶファイルを作成し保存する設定画面を表示します");
  QPushButton* seals =
      MakeButton(printing, "cmdInkan", "印 鑑 欄 設 定", "印鑑欄設定画面を表示します。");
  QPushButton* pages =
      MakeButton(printing, "cmdPageOut", "印刷ﾍﾟｰｼﾞ設定", "印刷ページ設定画面を表示します。");
  auto* dialogs = new QHBoxLayout;
  for (QPushButton* b : {csv, seals, pages}) dialogs->addWidget(b);
  p->addLayout(dialogs, 6, 0, 1, 4);

  // Each button is paired with the dialog kind it opens.
  const std::pair<QPushButton*, DialogKind> opens[] = {{csv, DialogKind::kCsvOutput},
                                                       {seals, DialogKind::kSealBoxes},
                                                       {pages, DialogKind::kPrintPages}};
  for (const auto& [button, opened] : opens) {
    // Named apart: clang 14 cannot capture a structured binding.
    const DialogKind kind = opened;
    // The kind is captured by value, so each lambda opens its own dialog over this form.
    connect(button, &QPushButton::clicked, this,
            [this, kind] { Handle([&] { OpenDialog(kind, Over()); }); });
  }
  return printing;
}

// Storage: retention, the backup copy, and the database operations.
QWidget* PrintStorageForm::BuildStorage() {
  QGroupBox* storage = MakeFrame(this, "保  存");
  auto* s = new QGridLayout(storage);
  // The storage grid is placed first. The backup name control is then widened, and the browse
  // button goes beside it at row 3, column 3.
  keys_.Place(kStorageGrid, storage, s);
  keys_.Of(keys::kBackUpDbName)->setMinimumWidth(300);
  QPushButton* browse =
      MakeButton(storage, "cmdSansyo", "参照", "バックアップファイル名を参照します。");
  s->addWidget(browse, 3, 3);
  QPushButton* copy =
      MakeButton(storage, "cmdCopy", "コピー", "現在の帳票データを参照先へコピーします。");
  QPushButton* compact = MakeButton(storage, "Command4", "DB最適化", "ＤＢを最適化します。");
  QPushButton* clear =
      MakeButton(storage, "Command2", "データクリア", "現在の帳票データを全て破棄します。");
  auto* operations = new QHBoxLayout;
  for (QPushButton* b : {copy, compact, clear}) operations->addWidget(b);
  s->addLayout(operations, 4, 0, 1, 4);

  // The database operations work on what the box shows, registered or not.
  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { BrowseCopyTarget(state_.backup_path, seam()); }); });
  // Both may wait for an aggregation run's write: the window stays painted.
  connect(copy, &QPushButton::clicked, this, [this] {
    Handle([&] { DbCopy(session(), state_.backup_path, seam(), RunKeepingPainted); });
  });
  connect(compact, &QPushButton::clicked, this,
          [this] { Handle([&] { CompactDataDatabase(session(), seam(), RunKeepingPainted); }); });
  // The clear button opens the data-clear dialog and does not clear anything itself.
  connect(clear, &QPushButton::clicked, this,
          [this] { Handle([&] { OpenDialog(DialogKind::kDataClear, Over()); }); });
  return storage;
}

bool PrintStorageForm::Load() {
  // The read runs inside LoadState, and state_ and file_ are filled from the file and the current
  // printers.
  LoadState([&] { OpenPrintStorage(state_, file_, printers_()); });
  return true;  // shown even when the file could not be read, which was told
}

// Copies the key controls' values into state_.
void PrintStorageForm::ReadControls() { keys_.Read(state_); }

void PrintStorageForm::Render() { keys_.Show(state_); }

// The map from each key to its control, as keys_ holds it.
KeyControls PrintStorageForm::ControlsOfKeys() const { return keys_.Map(); }

}  // namespace velmori
