#include "settings/forms/layout_editor_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"
#include "settings/forms/tag_list_form.h"

namespace velmori {
namespace {

int Pixels(const QWidget* widget, int twips) { return twips * widget->logicalDpiX() / 1440; }

QColor BackColour(uint32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// frmJyoho2: the kinds to apply an operation to.
class LayoutOperationForm : public QDialog {
 public:
  LayoutOperationForm(LayoutOperation op, const LayoutPage& page, int kind_index,
                      db::Database& master, MessageSeam& seam, QWidget* parent)
      : QDialog(parent), op_(op), page_(page), master_(master), seam_(seam) {
    setObjectName("frmJyoho2");
    setWindowTitle(Q(LayoutOperationCaption(op)));
    setModal(true);
    LayoutOperationDialog ticks;
    LoadLayoutOperationDialog(ticks, kind_index);
    nip_ = Check("chkNip", "日報", ticks.daily);
    gep_ = Check("chkGep", "月報", ticks.monthly);
    nen_ = Check("chkNen", "年報", ticks.yearly);
    QPushButton* run = MakeButton(this, "cmdTouroku", "実行", "上記内容で実行します。");
    QPushButton* close = MakeButton(this, "cmdEnd", "取消", "画面を閉じます。");
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : {nip_, gep_, nen_}) boxes->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(boxes);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(run, &QPushButton::clicked, this, [this] { Run(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }

  LayoutOperationOutcome outcome() const { return outcome_; }

 private:
  QCheckBox* Check(const char* name, const char* caption, bool ticked) {
    auto* box = new QCheckBox(Q(caption), this);
    box->setObjectName(name);
    box->setChecked(ticked);
    return box;
  }

  void Run() {
    Guarded(seam_, [&] {
      const LayoutOperationDialog ticks{nip_->isChecked(), gep_->isChecked(), nen_->isChecked()};
      outcome_ = RunLayoutOperation(op_, ticks, page_, master_, seam_, RunWithWaitCursor);
    });
    if (outcome_ != LayoutOperationOutcome::kStayOpen) accept();
  }

  LayoutOperation op_;
  LayoutPage page_;
  db::Database& master_;
  MessageSeam& seam_;
  QCheckBox *nip_, *gep_, *nen_;
  LayoutOperationOutcome outcome_ = LayoutOperationOutcome::kStayOpen;
};

// frmSonyu: which row operation; nothing when 取消.
class RowOperationForm : public QDialog {
 public:
  explicit RowOperationForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSonyu");
    setWindowTitle(Q("ページレイアウト挿入／削除"));
    setModal(true);
    clear_ = Option("optClear", "1行クリア");
    delete_ = Option("optSakujyo", "1行削除");
    insert_ = Option("optSonyu", "1行挿入");
    clear_->setChecked(true);
    QPushButton* run = MakeButton(this, "cmdTouroku", "実行", "上記内容で実行します。");
    QPushButton* close = MakeButton(this, "cmdEnd", "取消", "画面を閉じます。");
    auto* options = new QVBoxLayout;
    for (QRadioButton* o : {clear_, delete_, insert_}) options->addWidget(o);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(options);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(run, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }

  RowOperation chosen() const {
    if (delete_->isChecked()) return RowOperation::kDelete;
    if (insert_->isChecked()) return RowOperation::kInsert;
    return RowOperation::kClear;
  }

 private:
  QRadioButton* Option(const char* name, const char* caption) {
    auto* option = new QRadioButton(Q(caption), this);
    option->setObjectName(name);
    return option;
  }
  QRadioButton *clear_, *delete_, *insert_;
};

}  // namespace

LayoutEditorForm::LayoutEditorForm(SettingsSession& session, MessageSeam& seam, QWidget* parent)
    : QDialog(parent), session_(session), seam_(seam) {
  Build();
}

LayoutEditorForm::~LayoutEditorForm() { CloseSharedDatabase(session_); }

void LayoutEditorForm::Build() {
  MakeFixedDialog(this, "frmJyoho", "ページレイアウト");

  kind_ = new QComboBox(this);
  kind_->setObjectName("cmbTyoHyo");
  for (LayoutKind kind : kLayoutKinds) kind_->addItem(Q(LayoutTablesOf(kind).word));
  page_ = new QComboBox(this);
  page_->setObjectName("cmbPage");
  for (int p = kFirstPage; p <= kLastPage; ++p) page_->addItem(QString::number(p));
  title_ = new QComboBox(this);
  title_->setObjectName("cmbTitle");
  title_->setEditable(true);
  title_->setInsertPolicy(QComboBox::NoInsert);
  title_->setToolTip(Q("全角12文字以内でページタイトルを設定します。"));
  title_->setMinimumWidth(300);

  grid_ = new QTableWidget(kLayoutRows, 4, this);
  grid_->setObjectName("MSFlexGrid2");
  QFont font = grid_->font();
  font.setPointSize(11);
  grid_->setFont(font);
  grid_->verticalHeader()->hide();  // column 0 holds the row labels
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setTabKeyNavigation(false);  // Tab leaves the grid as it leaves a box
  grid_->setHorizontalHeaderLabels({Q("ﾚｲｱｳﾄNO"), Q("タグ名"), Q("タグ説明"), QString()});
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->setColumnWidth(0, Pixels(this, 1000));
  grid_->setColumnWidth(1, Pixels(this, 4000));
  grid_->setColumnWidth(2, Pixels(this, 5700));
  grid_->setColumnHidden(3, true);  // TAG_ID: the row's value
  for (int r = 0; r < kLayoutRows; ++r) {
    auto* label = new QTableWidgetItem(QString::number(r + 1) + Q("番目"));
    label->setBackground(palette().button());
    label->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(r, 0, label);
    for (int c = 1; c < 4; ++c) {
      auto* cell = new QTableWidgetItem;
      cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid_->setItem(r, c, cell);
    }
  }
  grid_->setMinimumSize(Pixels(this, 1000 + 4000 + 5700) + 24,
                        grid_->horizontalHeader()->height() +
                            kLayoutRows * grid_->verticalHeader()->defaultSectionSize() + 4);

  QPushButton* touroku =
      MakeButton(this, "cmdTouroku", "登録", "帳票のページレイアウト情報を登録します。");
  QPushButton* clear = MakeButton(this, "cmdDel", "ページクリア",
                                  "表示中の帳票のページレイアウト情報をクリアします。");
  QPushButton* remove = MakeButton(this, "cmdSakujyo", "ページ削除",
                                   "帳票のページ情報を削除し、以降のページを詰めます。");
  QPushButton* insert =
      MakeButton(this, "cmdSonyu", "ページ挿入", "帳票のページ情報を挿入し、後ろへずらします。");
  QPushButton* close = MakeButton(this, "cmdEnd", "閉じる", "画面を閉じます。");

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(new QLabel(Q("帳票"), this));
  boxes->addWidget(kind_);
  boxes->addWidget(new QLabel(Q("ページ"), this));
  boxes->addWidget(page_);
  boxes->addWidget(new QLabel(Q("ページタイトル"), this));
  boxes->addWidget(title_, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {touroku, clear, remove, insert}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* column = new QVBoxLayout(this);
  column->addLayout(boxes);
  column->addWidget(grid_, 1);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Another kind or page drops the unregistered edits without a question.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { Show(); });
  connect(page_, &QComboBox::currentIndexChanged, this, [this] { Show(); });
  connect(grid_, &QTableWidget::cellPressed, this,
          [this](int row, int col) { OnCellPressed(row, col); });
  connect(touroku, &QPushButton::clicked, this,
          [this] { OpenOperation(LayoutOperation::kRegister); });
  connect(clear, &QPushButton::clicked, this, [this] { OpenOperation(LayoutOperation::kClear); });
  connect(remove, &QPushButton::clicked, this,
          [this] { OpenOperation(LayoutOperation::kDelete); });
  connect(insert, &QPushButton::clicked, this,
          [this] { OpenOperation(LayoutOperation::kInsert); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool LayoutEditorForm::Load() {
  if (!ReadFromMasterDatabase(
          session_, seam_,
          [this](db::Database& master) {
            state_ = LayoutEditorState{};
            ShowLayoutPage(state_, master);
          },
          RunWithWaitCursor)) {
    return false;
  }
  Render();
  return true;
}

void LayoutEditorForm::ReadControls() { state_.title = U(title_->currentText()); }

void LayoutEditorForm::Render() {
  const QSignalBlocker quiet_kind(kind_), quiet_page(page_), quiet_title(title_);
  kind_->setCurrentIndex(state_.kind_index);
  page_->setCurrentIndex(state_.page - kFirstPage);
  title_->clear();
  for (const std::string& t : state_.titles) title_->addItem(Q(t));
  title_->setCurrentIndex(0);
  title_->setEditText(Q(state_.title));
  grid_->setUpdatesEnabled(false);
  for (int r = 0; r < kLayoutRows; ++r) {
    const LayoutGridRow& row = state_.layout_rows[r];
    grid_->item(r, 1)->setText(Q(row.name));
    grid_->item(r, 2)->setText(Q(row.comment));
    grid_->item(r, 3)->setText(Q(row.id));
    grid_->item(r, 1)->setBackground(BackColour(row.name_back));
    grid_->item(r, 2)->setBackground(BackColour(row.comment_back));
  }
  grid_->setUpdatesEnabled(true);
}

void LayoutEditorForm::Show() {
  Guarded(seam_, [&] {
    if (!session_.SharedDatabase) return;
    state_.kind_index = kind_->currentIndex();
    state_.page = page_->currentIndex() + kFirstPage;
    ShowLayoutPage(state_, *session_.SharedDatabase);
  });
  Render();
}

void LayoutEditorForm::OnCellPressed(int row, int col) {
  if (row < 0 || row >= kLayoutRows) return;
  ReadControls();
  LayoutGridRow& cells = state_.layout_rows[row];
  MarkLayoutRow(cells);
  Render();
  if (col == 0) {
    RowOperationForm dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
      grid_->hide();
      ApplyRowOperation(state_.layout_rows, row + 1, dialog.chosen());
      grid_->show();
    }
    WhitenLayoutRow(cells);
  } else {
    session_.TagList.mode = kTagListForLayout;
    OpenTagList(session_, seam_, this,
                [&cells](const TagListRow& tag) { PutIntoLayoutRow(tag, cells); });
    WhitenLayoutRow(cells);
  }
  Render();
}

void LayoutEditorForm::OpenOperation(LayoutOperation op) {
  if (!session_.SharedDatabase) return;
  ReadControls();
  LayoutOperationForm dialog(op, LayoutPageOf(state_), state_.kind_index,
                             *session_.SharedDatabase, seam_, this);
  dialog.exec();
  if (dialog.outcome() == LayoutOperationOutcome::kCloseAndReset) {
    state_.page = kFirstPage;
    state_.kind_index = 0;
    Guarded(seam_, [&] { ShowLayoutPage(state_, *session_.SharedDatabase); });
    Render();
  }
}

}  // namespace velmori
