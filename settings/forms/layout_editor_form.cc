/*
 * Runs the page-layout editor: lists for kind and page, a title box, a grid of fixed rows naming
 * tags, and four page operation buttons. All values live in state_. ShowLayoutPage fills state_
 * from the shared master database, and Render copies it into the controls with signals blocked.
 * Pressing a grid cell marks that row, then opens either the row operation dialog (label column)
 * or the tag list (other columns), and whitens the row afterwards. A page button opens
 * LayoutOperationForm. When that form reports kCloseAndReset, the editor returns to the first page
 * of the first kind and reloads.
 */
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

#include "platform/qt/qt_keep_painted.h"
#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

// Factory that hands the caller ownership of a new editor built from `context`.
std::unique_ptr<SettingsDialog> MakeLayoutEditorForm(const DialogContext& context) {
  return std::make_unique<LayoutEditorForm>(context);
}

namespace {

// Red sits in the lowest byte, green in the next, blue in the third, and the top byte is ignored.
// For example, 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor BackColour(uint32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// frmJyoho2: the kinds to apply an operation to.
class LayoutOperationForm : public SettingsDialog {
 public:
  // Build comes first so the checkboxes exist. LoadLayoutOperationDialog then sets the ticks for
  // `kind_index`, and Render shows them.
  LayoutOperationForm(LayoutOperation op, const LayoutPage& page, int kind_index,
                      db::Database& master, MessageSeam& seam, QWidget* parent)
      : SettingsDialog(seam, nullptr, parent), op_(op), page_(page), master_(master) {
    Build();
    LoadLayoutOperationDialog(ticks_, kind_index);
    Render();
  }

  LayoutOperationOutcome outcome() const { return outcome_; }

 private:
  void Build() override {
    setObjectName("frmJyoho2");
    setWindowTitle(Q(LayoutOperationCaption(op_)));
    setModal(true);
    nip_ = MakeCheckBox(this, "chkNip", "日報", "");
    gep_ = MakeCheckBox(this, "chkGep", "月報", "");
    nen_ = MakeCheckBox(this, "chkNen", "年報", "");
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : {nip_, gep_, nen_}) boxes->addWidget(box);
    const auto [buttons, run, close] = MakeButtonRow(this, kRunButton, kCancelButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(boxes);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Run is used instead of accept so the operation's outcome decides whether the dialog closes.
    connect(run, &QPushButton::clicked, this, [this] { Run(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }

  void ReadControls() override {
    ticks_ = {nip_->isChecked(), gep_->isChecked(), nen_->isChecked()};
  }

  void Render() override {
    nip_->setChecked(ticks_.daily);
    gep_->setChecked(ticks_.monthly);
    nen_->setChecked(ticks_.yearly);
  }

  void Run() {
    Handle([&] {
      // RunKeepingPainted is passed in so the operation runs on a worker thread while an event
      // loop keeps the dialog painted.
      outcome_ = RunLayoutOperation(op_, ticks_, page_, master_, seam(), RunKeepingPainted);
    });
    // outcome_ changes only when RunLayoutOperation returns a value. It starts as kStayOpen, so
    // the dialog stays open unless an outcome says otherwise.
    if (outcome_ != LayoutOperationOutcome::kStayOpen) accept();
  }

  LayoutOperation op_;
  LayoutPage page_;
  db::Database& master_;
  LayoutOperationDialog ticks_;
  QCheckBox *nip_, *gep_, *nen_;
  LayoutOperationOutcome outcome_ = LayoutOperationOutcome::kStayOpen;
};

// frmSonyu: which row operation; nothing when 取消.
class RowOperationForm : public SettingsDialog {
 public:
  RowOperationForm(MessageSeam& seam, QWidget* parent) : SettingsDialog(seam, nullptr, parent) {
    Build();
  }

  // clear_ is checked in Build, so kClear is the default when neither other option is chosen.
  RowOperation chosen() const {
    if (delete_->isChecked()) return RowOperation::kDelete;
    if (insert_->isChecked()) return RowOperation::kInsert;
    return RowOperation::kClear;
  }

 private:
  void Build() override {
    setObjectName("frmSonyu");
    setWindowTitle(Q("ページレイアウト挿入／削除"));
    setModal(true);
    clear_ = MakeOption(this, "optClear", "1行クリア", "");
    delete_ = MakeOption(this, "optSakujyo", "1行削除", "");
    insert_ = MakeOption(this, "optSonyu", "1行挿入", "");
    clear_->setChecked(true);
    auto* options = new QVBoxLayout;
    for (QRadioButton* o : {clear_, delete_, insert_}) options->addWidget(o);
    const auto [buttons, run, close] = MakeButtonRow(this, kRunButton, kCancelButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(options);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Run only accepts. The caller reads chosen() after exec returns Accepted.
    connect(run, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }

  QRadioButton *clear_, *delete_, *insert_;
};

}  // namespace

LayoutEditorForm::LayoutEditorForm(const DialogContext& context) : SettingsDialog(context) {
  Build();
}

// The editor closes the session's shared database when it is destroyed.
LayoutEditorForm::~LayoutEditorForm() { CloseSharedDatabase(session()); }

void LayoutEditorForm::Build() {
  MakeFixedDialog(this, "frmJyoho", "ページレイアウト");

  kind_ = MakeList(this, "cmbTyoHyo", "");
  // Kinds are listed in kLayoutKinds order, so a list index is the kind_index that state_ and
  // LayoutOperationForm use.
  for (LayoutKind kind : kLayoutKinds) kind_->addItem(Q(LayoutTablesOf(kind).word));
  page_ = MakeList(this, "cmbPage", "");
  // Page numbers start at kFirstPage, so ReadControls and Render convert between list index and
  // page number by that offset.
  for (int p = kFirstPage; p <= kLastPage; ++p) page_->addItem(QString::number(p));
  title_ = MakeTypedList(this, "cmbTitle", "全角12文字以内でページタイトルを設定します。");
  title_->setMinimumWidth(300);

  // Four columns: row labels, tag name, tag description, and a hidden column holding the row's tag
  // id.
  grid_ = MakeGrid(this, "MSFlexGrid2", kLayoutRows, 4);  // column 0 holds the row labels
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setHorizontalHeaderLabels({Q("ﾚｲｱｳﾄNO"), Q("タグ名"), Q("タグ説明"), QString()});
  grid_->setColumnWidth(0, TwipsToPixels(this, 1000));
  grid_->setColumnWidth(1, TwipsToPixels(this, 4000));
  grid_->setColumnWidth(2, TwipsToPixels(this, 5700));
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
  // The width is the three visible column widths in twips plus 24 pixels. The height is the header
  // plus kLayoutRows rows at the default row height plus 4.
  grid_->setMinimumSize(TwipsToPixels(this, 1000 + 4000 + 5700) + 24,
                        grid_->horizontalHeader()->height() +
                            kLayoutRows * grid_->verticalHeader()->defaultSectionSize() + 4);

  const auto [buttons, operation_buttons, close] = MakeButtonLine(
      this,
      {{"cmdTouroku", "登録", "帳票のページレイアウト情報を登録します。"},
       {"cmdDel", "ページクリア", "表示中の帳票のページレイアウト情報をクリアします。"},
       {"cmdSakujyo", "ページ削除", "帳票のページ情報を削除し、以降のページを詰めます。"},
       {"cmdSonyu", "ページ挿入", "帳票のページ情報を挿入し、後ろへずらします。"}},
      kCloseButton);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(MakeLabel(this, "帳票"));
  boxes->addWidget(kind_);
  boxes->addWidget(MakeLabel(this, "ページ"));
  boxes->addWidget(page_);
  boxes->addWidget(MakeLabel(this, "ページタイトル"));
  boxes->addWidget(title_, 1);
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
  // The page's buttons in their order, each opening its operation's dialog.
  const LayoutOperation operations[] = {LayoutOperation::kRegister, LayoutOperation::kClear,
                                        LayoutOperation::kDelete, LayoutOperation::kInsert};
  // The buttons come back in the order given to MakeButtonLine, so button i opens operations[i].
  // For example, ページ削除 opens kDelete.
  for (size_t i = 0; i < operation_buttons.size(); ++i) {
    connect(operation_buttons[i], &QPushButton::clicked, this,
            [this, op = operations[i]] { OpenOperation(op); });
  }
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool LayoutEditorForm::Load() {
  // Each load starts from a default LayoutEditorState before reading the page from the master
  // database.
  return LoadFromMasterDatabase([this](db::Database& master) {
    state_ = LayoutEditorState{};
    ShowLayoutPage(state_, master);
  });
}

void LayoutEditorForm::ReadControls() {
  state_.kind_index = kind_->currentIndex();
  // List index 0 maps to kFirstPage.
  state_.page = page_->currentIndex() + kFirstPage;
  state_.title = U(title_->currentText());
}

void LayoutEditorForm::Render() {
  // Without the blockers, setting a list's index would emit currentIndexChanged and call Show,
  // reloading the page in the middle of a render.
  const QSignalBlocker quiet_kind(kind_), quiet_page(page_), quiet_title(title_);
  kind_->setCurrentIndex(state_.kind_index);
  page_->setCurrentIndex(state_.page - kFirstPage);
  title_->clear();
  for (const std::string& t : state_.titles) title_->addItem(Q(t));
  title_->setCurrentIndex(0);
  // The title list is refilled and its first entry selected. The edit text is then overwritten
  // with state_.title, so the shown title need not match any entry.
  title_->setEditText(Q(state_.title));
  // Painting is held off while every row's five cell values are rewritten.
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
  Handle([&] { ReadPage(); });
}

void LayoutEditorForm::ReadPage() {
  // With no shared database open, nothing is read and state_ keeps its values.
  if (!session().SharedDatabase) return;
  db::Database& master = *session().SharedDatabase;
  RunKeepingPainted([&] { ShowLayoutPage(state_, master); });
}

void LayoutEditorForm::OnCellPressed(int row, int col) {
  // cellPressed can report rows outside the grid's fixed rows; those are ignored.
  if (row < 0 || row >= kLayoutRows) return;
  Handle([&] {
    LayoutGridRow& cells = state_.layout_rows[row];
    MarkLayoutRow(cells);
    Render();  // marked while the dialog over it is open
    if (col == 0) {
      RowOperationForm dialog(seam(), this);
      if (dialog.exec() == QDialog::Accepted) {
        grid_->hide();
        // ApplyRowOperation takes a one-based row: pressing the third row passes 3. On cancel, the
        // rows stay as they were.
        ApplyRowOperation(state_.layout_rows, row + 1, dialog.chosen());
        grid_->show();
      }
    } else {
      // The tag list is switched to layout mode before it opens.
      session().TagList.mode = kTagListForLayout;
      DialogContext list = Over();
      // The chosen tag is written straight into the pressed row through the captured reference.
      list.tag_chosen = [&cells](const TagListRow& tag) { PutIntoLayoutRow(tag, cells); };
      OpenDialog(DialogKind::kTagList, list);
    }
    // Runs after either dialog closes, including on cancel, undoing the mark set above.
    WhitenLayoutRow(cells);
  });
}

void LayoutEditorForm::OpenOperation(LayoutOperation op) {
  Handle([&] {
    if (!session().SharedDatabase) return;
    db::Database& master = *session().SharedDatabase;
    LayoutOperationForm dialog(op, LayoutPageOf(state_), state_.kind_index, master, seam(), this);
    dialog.exec();
    // Any outcome other than kCloseAndReset leaves the editor's kind and page as they were.
    if (dialog.outcome() != LayoutOperationOutcome::kCloseAndReset) return;
    // Resetting to the first kind and page before ReadPage makes the reload show that page rather
    // than the one just operated on.
    state_.page = kFirstPage;
    state_.kind_index = 0;
    ReadPage();
  });
}

}  // namespace velmori
