/*
 * Runs the tag list dialog: two sort options, a grid whose third column is hidden, and a button
 * row. What the grid shows lives in session().TagList. Render copies it into the grid with signals
 * blocked. Clicks and key moves report the current cell back through ClickTagListCell, with rows
 * counted from 1. Load reads the list only when it is not yet loaded and puts the window at the
 * top right. Sort rereads the list, Choose hides the dialog and passes the chosen row to the
 * callback, and reject unloads the list so the next Load reads it again.
 */
#include "settings/forms/tag_list_form.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/base/error.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeTagListForm(const DialogContext& context) {
  return std::make_unique<TagListForm>(context);
}

// chosen_ is copied from the context; an empty function makes the form browse-only. Build runs
// here, so every control exists before Load or Render touches it.
TagListForm::TagListForm(const DialogContext& context)
    : SettingsDialog(context), chosen_(context.tag_chosen) {
  Build();
}

void TagListForm::Build() {
  MakeFixedDialog(this, "frmItiran", "説明一覧");

  QGroupBox* frame = MakeFrame(this, "並び替え", "Frame1");
  by_name_ = MakeOption(frame, "Option1", "タグ名", "タグ名を昇順で表示します。");
  by_comment_ = MakeOption(frame, "Option2", "タグ説明", "タグ説明を昇順で表示します。");
  auto* options = new QHBoxLayout(frame);
  options->addWidget(by_name_);
  options->addWidget(by_comment_);
  options->addStretch(1);

  // The grid starts with no rows; Render sets the row count from the session's list.
  grid_ = MakeGrid(this, "MSFlexGrid1", 0, kTagListColumns);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Widths are given in twips and converted for this widget's screen.
  grid_->setColumnWidth(0, TwipsToPixels(this, 4000));
  grid_->setColumnWidth(1, TwipsToPixels(this, 5700));
  grid_->setColumnHidden(2, true);  // TAG_ID: what names the row's tag
  // The minimum width is both visible column widths plus 24 pixels, so neither column is clipped
  // at first showing.
  grid_->setMinimumSize(TwipsToPixels(this, 4000 + 5700) + 24, 420);

  const auto [buttons, choose, close] = MakeButtonRow(
      this, {"cmd_Find", "選択", "リストで選択されたタグをマスター情報に表示します。"},
      kCloseButton);
  choose_ = choose;
  // Browsing only, the row holds 閉じる alone.
  choose_->setVisible(static_cast<bool>(chosen_));

  auto* column = new QVBoxLayout(this);
  column->addWidget(frame);
  column->addWidget(grid_, 1);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Only clicked is connected, not toggled, so Render's setChecked calls never start a sort.
  connect(by_name_, &QRadioButton::clicked, this, [this] { Sort(true); });
  connect(by_comment_, &QRadioButton::clicked, this, [this] { Sort(false); });
  // A click, or the keys, make a cell current.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
    // The grid counts rows from 0 and the session's list from 1, so grid row 2 is list row 3. A
    // row or column of -1 means no current cell and is not reported.
    if (row >= 0 && col >= 0) ClickTagListCell(session().TagList, row + 1, col);
  });
  // cellPressed also reports a press on the cell that is already current, which currentCellChanged
  // does not.
  connect(grid_, &QTableWidget::cellPressed, this,
          [this](int row, int col) { ClickTagListCell(session().TagList, row + 1, col); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (!chosen_) return;
    // The pressed cell is recorded before Choose, so the row chosen is the one double-clicked.
    ClickTagListCell(session().TagList, row + 1, col);
    Choose();
  });
  connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(close, &QPushButton::clicked, this, &TagListForm::reject);
}

void TagListForm::Render() {
  const TagListState& list = session().TagList;
  // Blocking the grid's signals keeps setCurrentCell below from calling ClickTagListCell again
  // while the session is read.
  const QSignalBlocker quiet(grid_);
  {
    const QSignalBlocker quiet_name(by_name_), quiet_comment(by_comment_);
    by_name_->setChecked(list.sort_by_name);
    by_comment_->setChecked(!list.sort_by_name);
  }
  // Drawn once, after it is filled.
  grid_->setUpdatesEnabled(false);
  grid_->horizontalHeader()->setVisible(list.headings);
  if (list.headings) {
    grid_->setHorizontalHeaderLabels({Q("タグ名"), Q("タグ説明"), QString()});
  }
  // Each setItem gets a new item, which the grid takes over, replacing any item left from the
  // previous Render.
  grid_->setRowCount(static_cast<int>(list.rows.size()));
  for (int r = 1; r <= static_cast<int>(list.rows.size()); ++r) {
    for (int c = 0; c < kTagListColumns; ++c) {
      auto* cell = new QTableWidgetItem(Q(CellText(list, r, c)));
      cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid_->setItem(r - 1, c, cell);
    }
  }
  // A stored row below 1 means no current cell, so none is set.
  if (list.row >= 1) grid_->setCurrentCell(list.row - 1, list.col);
  grid_->setUpdatesEnabled(true);
}

bool TagListForm::Load() {
  // A throw inside the lambda goes to Handle, and Load still sizes and places the window and
  // returns true. A list that is already loaded is kept as it is.
  Handle([&] {
    if (session().TagList.loaded) return;
    if (!session().SharedDatabase) {
      throw Failure(err::kApplicationDefined, "frmItiran", "the master database is not open");
    }
    RunKeepingPainted([&] { LoadTagList(session().TagList, *session().SharedDatabase); });
  });
  // The size is fixed before frameGeometry is read, so the width used is that of the built dialog.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The window's left edge is the screen width minus the frame width; on a screen 1920 pixels
    // wide a frame 600 wide starts at x 1320, y 0.
    move(screen->geometry().width() - frameGeometry().width(), 0);
  }
  return true;
}

void TagListForm::Sort(bool by_name) {
  Handle([&] {
    TagListState& list = session().TagList;
    // The choice is stored before the database check, so without a database only the flag changes.
    list.sort_by_name = by_name;
    if (!session().SharedDatabase) return;
    db::Database& master = *session().SharedDatabase;
    RunKeepingPainted([&] {
      if (by_name) {
        Disp1(list, master);
      } else {
        Disp2(list, master);
      }
    });
  });
}

void TagListForm::Choose() {
  std::optional<TagListRow> tag;
  // tag stays empty when ChooseTagInList returns none or throws, and then the dialog stays open.
  Handle([&] { tag = ChooseTagInList(session().TagList, seam()); });
  if (!tag) return;
  accept();  // hidden, still loaded
  // The callback runs after the dialog is hidden; a throw from it goes to Handle.
  if (chosen_) Handle([&] { chosen_(*tag); });
}

void TagListForm::reject() {
  // Unloading first means the next Load finds the list not loaded and reads it afresh.
  UnloadTagList(session().TagList);
  QDialog::reject();
}

}  // namespace velmori
