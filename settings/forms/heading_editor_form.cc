/*
 * Builds the heading editor dialog and connects its controls to the editor's state functions, all
 * of which work on state_. Every handler runs inside Handle. Handlers that touch data also need
 * the session's shared database, and do nothing while it is missing; the destructor closes it.
 * ReadControls and Render are the two directions between the controls and state_. ReadControls
 * takes only the typed name in. Render puts the kind, the names, the chosen row and the text back
 * out, and changes a control only where it differs from state_.
 */
#include "settings/forms/heading_editor_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/qt/qt_keep_painted.h"
#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeHeadingEditorForm(const DialogContext& context) {
  return std::make_unique<HeadingEditorForm>(context);
}

HeadingEditorForm::HeadingEditorForm(const DialogContext& context) : SettingsDialog(context) {
  Build();
}

// The shared database is closed when this form is destroyed, whichever way the dialog ended.
HeadingEditorForm::~HeadingEditorForm() { CloseSharedDatabase(session()); }

void HeadingEditorForm::Build() {
  MakeFixedDialog(this, "frmKoumoku", "見出し項目");

  combo_ = MakeList(this, "Combo1", "見出し項目を選択します。");
  // The combo box rows follow kHeadingKinds in order. The handler below picks kHeadingKinds[index]
  // for a row, and Render sets the row from the kind's numeric value, so that value must equal the
  // kind's place in kHeadingKinds.
  for (HeadingKind kind : kHeadingKinds) combo_->addItem(Q(HeadingTableOf(kind).word));

  list_ = MakeListBox(this, "lstKoumoku");
  // Unsorted, the rows keep the order of state_.headings, so a row number is the same index that
  // heading_index and ClickHeadingName use.
  list_->setSortingEnabled(false);
  list_->setMinimumSize(320, 300);

  edit_ = MakeTextBox(this, "txtKoumoku", "編集エリア(全角6文字以内)");
  // Japanese input stays on here: the names are typed in kana and kanji.
  edit_->setInputMethodHints(Qt::ImhNone);

  // A column down the right side.
  const auto [buttons, actions, close] =
      MakeButtonLine(this,
                     {{"cmdAdd", "登      録", "名称を登録します。"},
                      {"cmdEdit", "修      正", "登録リストに表示されている名称を修正します。"},
                      {"cmdDel", "削      除", "登録リストに表示されている名称を削除します。"},
                      {"Command5", "説明一覧", "説明一覧を表示します。"}},
                     kCloseButton, Qt::Vertical);
  // MakeButtonLine returns the action buttons in the order they were listed above.
  QPushButton *add = actions[0], *rename = actions[1], *remove = actions[2], *browse = actions[3];

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel(this, "見出し項目選択", "Label1(0)"), 0, 0);
  grid->addWidget(combo_, 0, 1);
  grid->addWidget(MakeLabel(this, "登録リスト", "Label1(1)"), 1, 0, Qt::AlignTop);
  grid->addWidget(list_, 1, 1);
  grid->addWidget(MakeLabel(this, "名称", "Label1(2)"), 2, 0);
  grid->addWidget(edit_, 2, 1);

  auto* outer = new QHBoxLayout(this);
  outer->addLayout(grid, 1);
  outer->addSpacing(12);
  outer->addLayout(buttons);
  // The dialog keeps the size its layouts ask for and cannot be resized.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    Handle([&] {
      // An index of -1 arrives when the box has no current row; without a shared database there is
      // no table to list.
      if (index < 0 || !session().SharedDatabase) return;
      ChooseHeadingKind(state_, *session().SharedDatabase, seam(), kHeadingKinds[index],
                        RunKeepingPainted);
    });
  });
  // A press of any mouse button; moving through the list by keyboard
  // changes nothing. The name pressed takes the place of the one typed.
  connect(list_, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
    // Only the row number of the pressed item is passed, and it indexes state_.headings.
    Handle([&] { ClickHeadingName(state_, list_->row(item)); });
  });
  // The three editing buttons share Run, which skips the operation when no shared database is
  // open.
  connect(add, &QPushButton::clicked, this, [this] { Run(RegisterHeading); });
  connect(rename, &QPushButton::clicked, this, [this] { Run(RenameHeading); });
  connect(remove, &QPushButton::clicked, this, [this] { Run(DeleteHeading); });
  // The tag list, for browsing only: nothing is chosen from here.
  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { OpenDialog(DialogKind::kTagList, Over()); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool HeadingEditorForm::Load() {
  return LoadFromMasterDatabase(
      [this](db::Database& master) { OpenHeadingEditor(state_, master); });
}

// Only the edit box is read here: the kind and the chosen row reach state_ through their own
// handlers.
void HeadingEditorForm::ReadControls() { state_.heading_text = U(edit_->text()); }

void HeadingEditorForm::Render() {
  {
    // Blocked so that setting the row here does not emit currentIndexChanged and reload the same
    // kind from the database.
    const QSignalBlocker quiet(combo_);  // its entries are filled already
    combo_->setCurrentIndex(static_cast<int>(state_.kind));
  }
  QStringList entries;
  for (const std::string& name : state_.headings) entries << Q(name);
  QStringList shown;
  for (int i = 0; i < list_->count(); ++i) shown << list_->item(i)->text();
  // Clearing and refilling loses the scroll position and the selection, so the list is rebuilt
  // only when its names differ from state_.headings.
  if (entries != shown) {
    list_->clear();
    list_->addItems(entries);
  }
  // A heading_index below zero means no name is chosen, and any leftover highlight is removed.
  if (state_.heading_index >= 0) {
    list_->setCurrentRow(state_.heading_index);
    list_->scrollToItem(list_->currentItem());
  } else {
    list_->clearSelection();
  }
  // setText moves the cursor to the end, so the text is replaced only when it differs from state_.
  if (edit_->text() != Q(state_.heading_text)) edit_->setText(Q(state_.heading_text));
}

// Each editing operation takes the state, the open database, the seam for its questions and a
// runner for long work, so one function pointer covers all three buttons.
void HeadingEditorForm::Run(void (*operation)(HeadingEditorState&, db::Database&, MessageSeam&,
                                              const BusyRunner&)) {
  Handle([&] {
    if (session().SharedDatabase) {
      operation(state_, *session().SharedDatabase, seam(), RunKeepingPainted);
    }
  });
}

}  // namespace velmori
