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

#include "platform/error.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {
namespace {

// Widths in twips, as the layouts have always given them.
int Pixels(const QWidget* widget, int twips) { return twips * widget->logicalDpiX() / 1440; }

}  // namespace

TagListForm::TagListForm(SettingsSession& session, MessageSeam& seam,
                         std::function<void(const TagListRow&)> chosen, QWidget* parent)
    : QDialog(parent), session_(session), seam_(seam), chosen_(std::move(chosen)) {
  Build();
}

void TagListForm::Build() {
  MakeFixedDialog(this, "frmItiran", "説明一覧");

  auto* frame = new QGroupBox(Q("並び替え"), this);
  frame->setObjectName("Frame1");
  by_name_ = new QRadioButton(Q("タグ名"), frame);
  by_name_->setObjectName("Option1");
  by_name_->setToolTip(Q("タグ名を昇順で表示します。"));
  by_comment_ = new QRadioButton(Q("タグ説明"), frame);
  by_comment_->setObjectName("Option2");
  by_comment_->setToolTip(Q("タグ説明を昇順で表示します。"));
  auto* options = new QHBoxLayout(frame);
  options->addWidget(by_name_);
  options->addWidget(by_comment_);
  options->addStretch(1);

  grid_ = new QTableWidget(0, kTagListColumns, this);
  grid_->setObjectName("MSFlexGrid1");
  QFont font = grid_->font();
  font.setPointSize(11);
  grid_->setFont(font);
  grid_->verticalHeader()->hide();  // no fixed column
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setTabKeyNavigation(false);  // Tab leaves the grid; the arrows move in it
  grid_->setColumnWidth(0, Pixels(this, 4000));
  grid_->setColumnWidth(1, Pixels(this, 5700));
  grid_->setColumnHidden(2, true);  // TAG_ID: what names the row's tag
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->setMinimumSize(Pixels(this, 4000 + 5700) + 24, 420);

  choose_ = new QPushButton(Q("選択"), this);
  choose_->setObjectName("cmd_Find");
  choose_->setToolTip(Q("リストで選択されたタグをマスター情報に表示します。"));
  choose_->setAutoDefault(false);
  auto* close = new QPushButton(Q("閉じる"), this);
  close->setObjectName("cmdEnd");
  close->setToolTip(Q("画面を閉じます。"));
  close->setAutoDefault(false);
  choose_->setVisible(static_cast<bool>(chosen_));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(choose_);
  buttons->addWidget(close);
  auto* column = new QVBoxLayout(this);
  column->addWidget(frame);
  column->addWidget(grid_, 1);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(by_name_, &QRadioButton::clicked, this, [this] { Sort(true); });
  connect(by_comment_, &QRadioButton::clicked, this, [this] { Sort(false); });
  // A click, or the keys, make a cell current.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
    if (row >= 0 && col >= 0) ClickTagListCell(session_.TagList, row + 1, col);
  });
  connect(grid_, &QTableWidget::cellPressed, this,
          [this](int row, int col) { ClickTagListCell(session_.TagList, row + 1, col); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (!chosen_) return;
    ClickTagListCell(session_.TagList, row + 1, col);
    Choose();
  });
  connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(close, &QPushButton::clicked, this, &TagListForm::reject);
}

void TagListForm::Render() {
  const TagListState& list = session_.TagList;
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
  grid_->setRowCount(static_cast<int>(list.rows.size()));
  for (int r = 1; r <= static_cast<int>(list.rows.size()); ++r) {
    for (int c = 0; c < kTagListColumns; ++c) {
      auto* cell = new QTableWidgetItem(Q(CellText(list, r, c)));
      cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid_->setItem(r - 1, c, cell);
    }
  }
  if (list.row >= 1) grid_->setCurrentCell(list.row - 1, list.col);
  grid_->setUpdatesEnabled(true);
}

void TagListForm::Open() {
  Guarded(seam_, [&] {
    if (!session_.TagList.loaded) {
      WaitCursor wait;
      if (!session_.SharedDatabase) {
        throw Failure(err::kApplicationDefined, "frmItiran", "the master database is not open");
      }
      LoadTagList(session_.TagList, *session_.SharedDatabase);
    }
  });
  Render();
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().width() - frameGeometry().width(), 0);
  }
  exec();
}

void TagListForm::Sort(bool by_name) {
  Guarded(seam_, [&] {
    TagListState& list = session_.TagList;
    list.sort_by_name = by_name;
    if (!session_.SharedDatabase) return;
    if (by_name) {
      Disp1(list, *session_.SharedDatabase);
    } else {
      Disp2(list, *session_.SharedDatabase);
    }
  });
  Render();
}

void TagListForm::Choose() {
  std::optional<TagListRow> tag;
  Guarded(seam_, [&] { tag = ChooseTagInList(session_.TagList, seam_); });
  if (!tag) return;
  accept();  // hidden, still loaded
  if (chosen_) Guarded(seam_, [&] { chosen_(*tag); });
}

void TagListForm::reject() {
  UnloadTagList(session_.TagList);
  QDialog::reject();
}

void OpenTagList(SettingsSession& session, MessageSeam& seam, QWidget* parent,
                 std::function<void(const TagListRow&)> chosen) {
  TagListForm list(session, seam, std::move(chosen), parent);
  list.Open();
}

}  // namespace velmori
