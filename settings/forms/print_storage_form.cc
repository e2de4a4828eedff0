#include "settings/forms/print_storage_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/qt_keep_painted.h"
#include "settings/db_maintenance.h"
#include "settings/forms/csv_output_form.h"
#include "settings/forms/data_clear_form.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"
#include "settings/forms/print_pages_form.h"
#include "settings/forms/seal_boxes_form.h"

namespace velmori {

PrintStorageForm::PrintStorageForm(SettingsSession& session, MessageSeam& seam, QWidget* parent)
    : SettingsDialog(seam, &session, parent) {
  Build();
}

void PrintStorageForm::Build() {
  MakeFixedDialog(this, "frmMente", "保守");
  // Controls are made in the order the tab key visits them: the printing
  // frame at the left, then the storage frame.

  // Printing: printer, paper, the fixed-time run and what it covers.
  QGroupBox* printing = MakeFrame(this, "印  刷");
  auto* p = new QGridLayout(printing);
  cmbPrinter_ = MakeList(printing, "cmbPrinter", "プリンタを選択します。");
  cmbPrinter_->setMinimumWidth(220);
  cmbPrintSize_ = MakeList(printing, "cmbPrintSize", "用紙サイズを選択します。");
  Option4_ = MakeOption(printing, "Option4", "定時刻印刷する", "");
  Option3_ = MakeOption(printing, "Option3", "定時刻印刷しない", "");
  PairOptions(printing, Option4_, Option3_);
  cmbTeijikoku_ = MakeList(printing, "cmbTeijikoku", "時間を選択します。");
  chkNip_ = MakeCheckBox(printing, "chkNip", "日報", "日報を対象に加えます。");
  chkGep_ = MakeCheckBox(printing, "chkGep", "月報", "月報を対象に加えます。");
  chkNen_ = MakeCheckBox(printing, "chkNen", "年報", "年報を対象に加えます。");
  chkTenki_ =
      MakeCheckBox(printing, "chkTenki", "天候欄", "日報の印刷ﾌｫｰﾏｯﾄに天候欄を付加します。");
  QPushButton* csv = MakeButton(printing, "cmdCsvOut", "ファイル出力",
                                "定時刻にＣＳＶファイルを作成し保存する設定画面を表示します");
  QPushButton* seals =
      MakeButton(printing, "cmdInkan", "印 鑑 欄 設 定", "印鑑欄設定画面を表示します。");
  QPushButton* pages =
      MakeButton(printing, "cmdPageOut", "印刷ﾍﾟｰｼﾞ設定", "印刷ページ設定画面を表示します。");
  p->addWidget(MakeLabel(printing, "ﾌﾟﾘﾝﾀ"), 0, 0);
  p->addWidget(cmbPrinter_, 0, 1, 1, 3);
  p->addWidget(MakeLabel(printing, "用紙ｻｲｽﾞ"), 1, 0);
  p->addWidget(cmbPrintSize_, 1, 1);
  p->addWidget(Option4_, 2, 0);
  p->addWidget(Option3_, 2, 1);
  auto* hour = new QHBoxLayout;
  hour->addWidget(MakeLabel(printing, "時間"));
  hour->addWidget(cmbTeijikoku_);
  hour->addWidget(MakeLabel(printing, "時 10分"));
  hour->addStretch(1);
  p->addLayout(hour, 3, 0, 1, 4);
  p->addWidget(MakeLabel(printing, "対象"), 4, 0);
  auto* kinds = new QHBoxLayout;
  for (QCheckBox* c : {chkNip_, chkGep_, chkNen_}) kinds->addWidget(c);
  p->addLayout(kinds, 4, 1, 1, 3);
  p->addWidget(chkTenki_, 5, 0);
  auto* dialogs = new QHBoxLayout;
  for (QPushButton* b : {csv, seals, pages}) dialogs->addWidget(b);
  p->addLayout(dialogs, 6, 0, 1, 4);

  // Storage: retention, the backup copy, and the database operations.
  QGroupBox* storage = MakeFrame(this, "保  存");
  auto* s = new QGridLayout(storage);
  cmbDbSave_ = MakeList(storage, "cmbDbSave", "帳票データの保存年数を選択します。");
  Option1_ = MakeOption(storage, "Option1", "ﾊﾞｯｸｱｯﾌﾟする", "");
  Option2_ = MakeOption(storage, "Option2", "ﾊﾞｯｸｱｯﾌﾟしない", "");
  PairOptions(storage, Option1_, Option2_);
  cmbBackDbSave_ =
      MakeList(storage, "cmbBackDbSave", "帳票データのバックアップ保存年数を選択します。");
  txtBackDbPath_ =
      MakeTextBox(storage, "txtBackDbPath", "バックアップファイル名称をフルパスで指定します。");
  txtBackDbPath_->setMinimumWidth(300);
  QPushButton* browse =
      MakeButton(storage, "cmdSansyo", "参照", "バックアップファイル名を参照します。");
  QPushButton* copy =
      MakeButton(storage, "cmdCopy", "コピー", "現在の帳票データを参照先へコピーします。");
  QPushButton* compact = MakeButton(storage, "Command4", "DB最適化", "ＤＢを最適化します。");
  QPushButton* clear =
      MakeButton(storage, "Command2", "データクリア", "現在の帳票データを全て破棄します。");
  s->addWidget(MakeLabel(storage, "保存年数"), 0, 0);
  s->addWidget(cmbDbSave_, 0, 1);
  s->addWidget(Option1_, 1, 0);
  s->addWidget(Option2_, 1, 1);
  s->addWidget(MakeLabel(storage, "ﾊﾞｯｸｱｯﾌﾟ保存年数"), 2, 0);
  s->addWidget(cmbBackDbSave_, 2, 1);
  s->addWidget(MakeLabel(storage, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名"), 3, 0);
  s->addWidget(txtBackDbPath_, 3, 1, 1, 2);
  s->addWidget(browse, 3, 3);
  auto* operations = new QHBoxLayout;
  for (QPushButton* b : {copy, compact, clear}) operations->addWidget(b);
  s->addLayout(operations, 4, 0, 1, 4);

  const auto [buttons, touroku, close] = MakeButtonRow(this, kRegisterContentsButton, kCloseButton);

  auto* columns = new QHBoxLayout;
  columns->addWidget(printing);
  columns->addWidget(storage, 0, Qt::AlignTop);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(touroku, &QPushButton::clicked, this,
          [this] { Handle([&] { RegisterPrintStorage(state_, file_, seam()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(csv, &QPushButton::clicked, this, [this] {
    Handle([&] {
      CsvOutputForm dialog(seam(), this);
      dialog.Load();
      dialog.exec();
    });
  });
  connect(seals, &QPushButton::clicked, this, [this] {
    Handle([&] {
      SealBoxesForm dialog(seam(), this);
      dialog.Load();
      dialog.exec();
    });
  });
  // The database operations work on what the box shows, registered or not.
  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { BrowseCopyTarget(state_.backup_path, seam()); }); });
  // Both may wait for an aggregation run's write: the window stays painted.
  connect(copy, &QPushButton::clicked, this, [this] {
    Handle([&] { DbCopy(session(), state_.backup_path, seam(), RunKeepingPainted); });
  });
  connect(compact, &QPushButton::clicked, this,
          [this] { Handle([&] { CompactDataDatabase(session(), seam(), RunKeepingPainted); }); });
  connect(clear, &QPushButton::clicked, this, [this] {
    Handle([&] {
      DataClearForm dialog(session(), seam(), this);
      dialog.exec();
    });
  });
  connect(pages, &QPushButton::clicked, this, [this] {
    Handle([&] {
      PrintPagesForm dialog(session(), seam(), this);
      if (dialog.Load()) dialog.exec();
    });
  });
}

void PrintStorageForm::Load(const std::vector<std::string>& printers) {
  LoadState([&] { OpenPrintStorage(state_, file_, printers); });
}

void PrintStorageForm::ReadControls() {
  PrintStorageState& s = state_;
  s.keep_years.chosen = ChosenEntry(cmbDbSave_);
  s.paper_size.chosen = ChosenEntry(cmbPrintSize_);
  s.timed_print = Option4_->isChecked();
  s.print_hour.chosen = ChosenEntry(cmbTeijikoku_);
  s.backup_enabled = Option1_->isChecked();
  s.backup_keep_years.chosen = ChosenEntry(cmbBackDbSave_);
  s.backup_path = U(txtBackDbPath_->text());
  s.print_daily = chkNip_->isChecked();
  s.print_monthly = chkGep_->isChecked();
  s.print_yearly = chkNen_->isChecked();
  s.printer.chosen = ChosenEntry(cmbPrinter_);
  s.weather_column = chkTenki_->isChecked();
}

void PrintStorageForm::Render() {
  const PrintStorageState& s = state_;
  ShowList(cmbDbSave_, s.keep_years);
  ShowList(cmbPrintSize_, s.paper_size);
  (s.timed_print ? Option4_ : Option3_)->setChecked(true);
  ShowList(cmbTeijikoku_, s.print_hour);
  (s.backup_enabled ? Option1_ : Option2_)->setChecked(true);
  ShowList(cmbBackDbSave_, s.backup_keep_years);
  if (txtBackDbPath_->text() != Q(s.backup_path)) txtBackDbPath_->setText(Q(s.backup_path));
  chkNip_->setChecked(s.print_daily);
  chkGep_->setChecked(s.print_monthly);
  chkNen_->setChecked(s.print_yearly);
  ShowList(cmbPrinter_, s.printer);
  chkTenki_->setChecked(s.weather_column);
}

KeyControls PrintStorageForm::ControlsOfKeys() const {
  return {
      {&keys::kDbHozon, cmbDbSave_},          {&keys::kPrintSize, cmbPrintSize_},
      {&keys::kTeijiFlg, Option4_},           {&keys::kTeijiHour, cmbTeijikoku_},
      {&keys::kBackUpDbFlg, Option1_},        {&keys::kBackUpDbHozon, cmbBackDbSave_},
      {&keys::kBackUpDbName, txtBackDbPath_}, {&keys::kNippouTeiji, chkNip_},
      {&keys::kGeppouTeiji, chkGep_},         {&keys::kNenpouTeiji, chkNen_},
      {&keys::kPrinterDrv, cmbPrinter_},      {&keys::kTenkiFlg, chkTenki_},
  };
}

}  // namespace velmori
