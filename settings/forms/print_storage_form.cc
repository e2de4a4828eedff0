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
  printer_ = MakeList(printing, "cmbPrinter", "プリンタを選択します。");
  printer_->setMinimumWidth(220);
  paper_size_ = MakeList(printing, "cmbPrintSize", "用紙サイズを選択します。");
  timed_print_ = MakeOption(printing, "Option4", "定時刻印刷する", "");
  no_timed_print_ = MakeOption(printing, "Option3", "定時刻印刷しない", "");
  PairOptions(printing, timed_print_, no_timed_print_);
  print_hour_ = MakeList(printing, "cmbTeijikoku", "時間を選択します。");
  print_daily_ = MakeCheckBox(printing, "chkNip", "日報", "日報を対象に加えます。");
  print_monthly_ = MakeCheckBox(printing, "chkGep", "月報", "月報を対象に加えます。");
  print_yearly_ = MakeCheckBox(printing, "chkNen", "年報", "年報を対象に加えます。");
  weather_column_ =
      MakeCheckBox(printing, "chkTenki", "天候欄", "日報の印刷ﾌｫｰﾏｯﾄに天候欄を付加します。");
  QPushButton* csv = MakeButton(printing, "cmdCsvOut", "ファイル出力",
                                "定時刻にＣＳＶファイルを作成し保存する設定画面を表示します");
  QPushButton* seals =
      MakeButton(printing, "cmdInkan", "印 鑑 欄 設 定", "印鑑欄設定画面を表示します。");
  QPushButton* pages =
      MakeButton(printing, "cmdPageOut", "印刷ﾍﾟｰｼﾞ設定", "印刷ページ設定画面を表示します。");
  p->addWidget(MakeLabel(printing, "ﾌﾟﾘﾝﾀ"), 0, 0);
  p->addWidget(printer_, 0, 1, 1, 3);
  p->addWidget(MakeLabel(printing, "用紙ｻｲｽﾞ"), 1, 0);
  p->addWidget(paper_size_, 1, 1);
  p->addWidget(timed_print_, 2, 0);
  p->addWidget(no_timed_print_, 2, 1);
  auto* hour = new QHBoxLayout;
  hour->addWidget(MakeLabel(printing, "時間"));
  hour->addWidget(print_hour_);
  hour->addWidget(MakeLabel(printing, "時 10分"));
  hour->addStretch(1);
  p->addLayout(hour, 3, 0, 1, 4);
  p->addWidget(MakeLabel(printing, "対象"), 4, 0);
  auto* kinds = new QHBoxLayout;
  for (QCheckBox* c : {print_daily_, print_monthly_, print_yearly_}) kinds->addWidget(c);
  p->addLayout(kinds, 4, 1, 1, 3);
  p->addWidget(weather_column_, 5, 0);
  auto* dialogs = new QHBoxLayout;
  for (QPushButton* b : {csv, seals, pages}) dialogs->addWidget(b);
  p->addLayout(dialogs, 6, 0, 1, 4);

  // Storage: retention, the backup copy, and the database operations.
  QGroupBox* storage = MakeFrame(this, "保  存");
  auto* s = new QGridLayout(storage);
  keep_years_ = MakeList(storage, "cmbDbSave", "帳票データの保存年数を選択します。");
  backup_ = MakeOption(storage, "Option1", "ﾊﾞｯｸｱｯﾌﾟする", "");
  no_backup_ = MakeOption(storage, "Option2", "ﾊﾞｯｸｱｯﾌﾟしない", "");
  PairOptions(storage, backup_, no_backup_);
  backup_keep_years_ =
      MakeList(storage, "cmbBackDbSave", "帳票データのバックアップ保存年数を選択します。");
  backup_path_ =
      MakeTextBox(storage, "txtBackDbPath", "バックアップファイル名称をフルパスで指定します。");
  backup_path_->setMinimumWidth(300);
  QPushButton* browse =
      MakeButton(storage, "cmdSansyo", "参照", "バックアップファイル名を参照します。");
  QPushButton* copy =
      MakeButton(storage, "cmdCopy", "コピー", "現在の帳票データを参照先へコピーします。");
  QPushButton* compact = MakeButton(storage, "Command4", "DB最適化", "ＤＢを最適化します。");
  QPushButton* clear =
      MakeButton(storage, "Command2", "データクリア", "現在の帳票データを全て破棄します。");
  s->addWidget(MakeLabel(storage, "保存年数"), 0, 0);
  s->addWidget(keep_years_, 0, 1);
  s->addWidget(backup_, 1, 0);
  s->addWidget(no_backup_, 1, 1);
  s->addWidget(MakeLabel(storage, "ﾊﾞｯｸｱｯﾌﾟ保存年数"), 2, 0);
  s->addWidget(backup_keep_years_, 2, 1);
  s->addWidget(MakeLabel(storage, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名"), 3, 0);
  s->addWidget(backup_path_, 3, 1, 1, 2);
  s->addWidget(browse, 3, 3);
  auto* operations = new QHBoxLayout;
  for (QPushButton* b : {copy, compact, clear}) operations->addWidget(b);
  s->addLayout(operations, 4, 0, 1, 4);

  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton);

  auto* columns = new QHBoxLayout;
  columns->addWidget(printing);
  columns->addWidget(storage, 0, Qt::AlignTop);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(register_button, &QPushButton::clicked, this,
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
  s.keep_years.chosen = ChosenEntry(keep_years_);
  s.paper_size.chosen = ChosenEntry(paper_size_);
  s.timed_print = timed_print_->isChecked();
  s.print_hour.chosen = ChosenEntry(print_hour_);
  s.backup_enabled = backup_->isChecked();
  s.backup_keep_years.chosen = ChosenEntry(backup_keep_years_);
  s.backup_path = U(backup_path_->text());
  s.print_daily = print_daily_->isChecked();
  s.print_monthly = print_monthly_->isChecked();
  s.print_yearly = print_yearly_->isChecked();
  s.printer.chosen = ChosenEntry(printer_);
  s.weather_column = weather_column_->isChecked();
}

void PrintStorageForm::Render() {
  const PrintStorageState& s = state_;
  ShowList(keep_years_, s.keep_years);
  ShowList(paper_size_, s.paper_size);
  (s.timed_print ? timed_print_ : no_timed_print_)->setChecked(true);
  ShowList(print_hour_, s.print_hour);
  (s.backup_enabled ? backup_ : no_backup_)->setChecked(true);
  ShowList(backup_keep_years_, s.backup_keep_years);
  if (backup_path_->text() != Q(s.backup_path)) backup_path_->setText(Q(s.backup_path));
  print_daily_->setChecked(s.print_daily);
  print_monthly_->setChecked(s.print_monthly);
  print_yearly_->setChecked(s.print_yearly);
  ShowList(printer_, s.printer);
  weather_column_->setChecked(s.weather_column);
}

KeyControls PrintStorageForm::ControlsOfKeys() const {
  return {
      {&keys::kDataRetentionYears, keep_years_},
      {&keys::kPrintSize, paper_size_},
      {&keys::kScheduledPrinting, timed_print_},
      {&keys::kScheduledPrintHour, print_hour_},
      {&keys::kBackUpDbFlg, backup_},
      {&keys::kBackupRetentionYears, backup_keep_years_},
      {&keys::kBackUpDbName, backup_path_},
      {&keys::kDailyReportScheduled, print_daily_},
      {&keys::kMonthlyReportScheduled, print_monthly_},
      {&keys::kYearlyReportScheduled, print_yearly_},
      {&keys::kPrinterDrv, printer_},
      {&keys::kWeatherField, weather_column_},
  };
}

}  // namespace velmori
