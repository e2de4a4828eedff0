/*
 * Puts the print page lists on screen: a kind box, the registered and print page lists with four
 * move buttons between them, and a register and close row. Each control's signal runs a function
 * from settings/print_pages.h inside Handle on state_. The kind change and registration also get
 * the session's shared database and RunKeepingPainted, so the window repaints while they wait.
 * ReadControls copies the two list selections into state_, and Render writes state_ back into the
 * widgets. Load fills state_ from the master through LoadFromMasterDatabase, and the destructor
 * closes the session's shared database.
 */
#include "settings/forms/print_pages_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/qt_keep_painted.h"
#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakePrintPagesForm(const DialogContext& context) {
  return std::make_unique<PrintPagesForm>(context);
}

namespace {

// The minimum size keeps both lists the same size in the grid.
QListWidget* List(QWidget* parent, const char* name) {
  QListWidget* list = MakeListBox(parent, name);
  list->setMinimumSize(120, 260);
  return list;
}

// Signals are blocked so that refilling and selecting do not start handlers. The list is refilled
// only when its texts differ. A selection out of range, such as -1 or past the end, leaves no
// current row and nothing selected.
void Show(QListWidget* list, const std::vector<std::string>& entries, int selected) {
  const QSignalBlocker quiet(list);
  QStringList wanted;
  for (const std::string& e : entries) wanted << Q(e);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  if (wanted != shown) {
    list->clear();
    list->addItems(wanted);
  }
  if (selected >= 0 && selected < list->count()) {
    list->setCurrentRow(selected);
  } else {
    list->setCurrentRow(-1);
    list->clearSelection();
  }
}

}  // namespace

// The controls exist from construction on, before Load fills them.
PrintPagesForm::PrintPagesForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

// Closes the shared database that the kind and register handlers used.
PrintPagesForm::~PrintPagesForm() { CloseSharedDatabase(session()); }

void PrintPagesForm::Build() {
  MakeFixedDialog(this, "frmPageOut", "印刷ページ設定");

  kind_ = MakeList(this, "cmbJyoho", "帳票を選択します。");
  // The kind box follows the order of kLayoutKinds, so an index in the box is the index
  // ChoosePrintPagesKind receives.
  for (LayoutKind kind : kLayoutKinds) kind_->addItem(Q(LayoutTablesOf(kind).word));
  registered_ = List(this, "lstTourokuPage");
  out_ = List(this, "lstOutPage");

  QPushButton* one_out =
      MakeButton(this, "cmdOneOut", "＞", "選択したページを印刷ページへ移します。");
  QPushButton* all_out = MakeButton(this, "cmdAllOut", "＞＞", "全ページを印刷ページへ移します。");
  QPushButton* one_clear =
      MakeButton(this, "cmdOneClear", "＜", "選択したページを印刷対象からはずします。");
  QPushButton* all_clear =
      MakeButton(this, "cmdAllClear", "＜＜", "全ページを印刷対象からはずします。");

  auto* kind_row = new QHBoxLayout;
  kind_row->addWidget(MakeLabel(this, "帳 票 選 択"));
  kind_row->addWidget(kind_);
  kind_row->addStretch(1);
  auto* moves = new QVBoxLayout;
  moves->addStretch(1);
  for (QPushButton* b : {one_out, all_out, one_clear, all_clear}) moves->addWidget(b);
  moves->addStretch(1);
  auto* lists = new QGridLayout;
  lists->addWidget(MakeLabel(this, "登録ページ"), 0, 0);
  lists->addWidget(MakeLabel(this, "印刷ページ"), 0, 2);
  lists->addWidget(registered_, 1, 0);
  lists->addLayout(moves, 1, 1);
  lists->addWidget(out_, 1, 2);
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterContentsButton, kCloseButton);
  auto* column = new QVBoxLayout(this);
  column->addLayout(kind_row);
  column->addLayout(lists);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // When the session has no shared database, a kind change does nothing.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
    Handle([&] {
      if (session().SharedDatabase) {
        ChoosePrintPagesKind(state_, *session().SharedDatabase, seam(), index, RunKeepingPainted);
      }
    });
  });
  connect(one_out, &QPushButton::clicked, this,
          [this] { Handle([&] { AddPrintPage(state_, seam()); }); });
  connect(all_out, &QPushButton::clicked, this,
          [this] { Handle([&] { AddAllPrintPages(state_); }); });
  connect(one_clear, &QPushButton::clicked, this,
          [this] { Handle([&] { RemovePrintPage(state_, seam()); }); });
  connect(all_clear, &QPushButton::clicked, this,
          [this] { Handle([&] { RemoveAllPrintPages(state_); }); });
  // Registering is likewise skipped when no shared database is open.
  connect(register_button, &QPushButton::clicked, this, [this] {
    Handle([&] {
      if (session().SharedDatabase) {
        RegisterPrintPages(state_, *session().SharedDatabase, seam(), RunKeepingPainted);
      }
    });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool PrintPagesForm::Load() {
  return LoadFromMasterDatabase([this](db::Database& master) {
    state_ = PrintPagesState{};
    ListSet(state_, master);
  });
}

void PrintPagesForm::ReadControls() {
  // A row counts only when its item is also selected. A current row without a selection reads -1,
  // which is the nothing-selected case.
  state_.registered_index = registered_->currentItem() && registered_->currentItem()->isSelected()
                                ? registered_->currentRow()
                                : -1;
  state_.printed_index =
      out_->currentItem() && out_->currentItem()->isSelected() ? out_->currentRow() : -1;
}

void PrintPagesForm::Render() {
  {
    // Blocked so that setting the kind from state_ does not start another kind read.
    const QSignalBlocker quiet(kind_);
    kind_->setCurrentIndex(state_.kind_index);
  }
  Show(registered_, state_.registered_pages, state_.registered_index);
  Show(out_, state_.printed_pages, state_.printed_index);
}

}  // namespace velmori
