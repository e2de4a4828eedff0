/*
 * Builds the full-screen settings menu and sends each button press to the dialog it stands for.
 * Build lays out one framed column of buttons from kEntries and chains their tab order. It enables
 * each button by MenuButtonEnabled against the session's ClientMode, and connects every click to
 * Press. Press either leaves through LeaveSettings, or checks the master database when the button
 * needs one and calls OpenDialog. OpenDialog builds a DialogContext from the session, the seam and
 * this window. Its mode_registered callback reaches ShowMode, which applies the enabled states
 * again, finding each button by the name kEntries gave it.
 */
#include "settings/forms/settings_menu.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"
#include "settings/print_storage.h"

namespace velmori {
namespace {

// One menu button: the action Press receives for it, the objectName that Build sets and ShowMode
// searches for, its caption and its tooltip.
struct MenuEntry {
  MenuButton button;
  const char* name;
  const char* caption;
  const char* tip;  // "" for none
};

// In their order on screen, which is also the tab order.
const MenuEntry kEntries[] = {
    {MenuButton::kInitialSettings, "cmdGet", "初 期 設 定", ""},
    {MenuButton::kHeadings, "cmdKoumoku", "見 出 項 目", "帳票の見出し項目を登録します。"},
    {MenuButton::kTagMaster, "cmdTag", "タグマスター情報",
     "帳票で必要となるタグの情報を登録します。"},
    {MenuButton::kPageLayout, "cmdPage", "ページレイアウト",
     "帳票のページレイアウトを設定します。"},
    {MenuButton::kMaintenance, "cmdDBMake", "保    守", "データの保存や印刷について設定します。"},
    {MenuButton::kCollection, "cmdSyuSettei", "収  集  設  定", "収集の詳細設定をします。"},
    {MenuButton::kEngineerTools, "cmdEng", "エンジニアツール", "設定情報のＦＤ管理ができます。"},
    {MenuButton::kQuit, "cmdEnd", "終    了", "画面を閉じます。"},
};

}  // namespace

SettingsMenu::SettingsMenu(SettingsSession& session, MessageSeam& seam, QWidget* parent)
    : QWidget(parent), session_(session), seam_(seam) {
  Build();
}

void SettingsMenu::Build() {
  setObjectName("frmSetteiMain");
  setWindowTitle(Q("設定"));
  setWindowFlag(Qt::FramelessWindowHint);

  QFrame* frame = MakeMainFrame(this);

  QLabel* title = MakeLabel(frame, "設 定 メ ニ ュ ー", "lblTitle");
  title->setAlignment(Qt::AlignCenter);
  QFont title_font = title->font();
  title_font.setPointSize(title_font.pointSize() + 8);
  title_font.setBold(true);
  title->setFont(title_font);

  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(40, 28, 40, 32);
  column->setSpacing(14);
  column->addWidget(title);
  column->addSpacing(10);

  // Each button is chained after the one before it, so Tab follows kEntries; the first button has
  // nothing before it and starts the chain.
  QWidget* previous = nullptr;
  for (const MenuEntry& entry : kEntries) {
    // The menu's buttons are larger than a dialog's.
    QPushButton* button = MakeButton(frame, entry.name, entry.caption, entry.tip);
    button->setMinimumSize(300, 46);
    QFont font = button->font();
    font.setPointSize(font.pointSize() + 3);
    button->setFont(font);
    // The mode is read once here when the menu is built; ShowMode repeats this same call whenever
    // a dialog registers a new mode.
    button->setEnabled(MenuButtonEnabled(entry.button, session_.ClientMode));
    column->addWidget(button);
    if (previous != nullptr) setTabOrder(previous, button);
    previous = button;
    // Captured by value, so each connection keeps its own entry's button after the loop has moved
    // on.
    const MenuButton which = entry.button;
    connect(button, &QPushButton::clicked, this, [this, which] { Press(which); });
  }

  // The frame stands in the middle of the screen, whatever its size.
  auto* grid = new QGridLayout(this);
  // The frame sits in the middle cell of a 3×3 grid. Rows 0 and 2 and columns 0 and 2 share the
  // spare space equally, which keeps the frame centred at any screen size.
  grid->addWidget(frame, 1, 1);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
}

void SettingsMenu::Press(MenuButton button) {
  // The whole press, leaving included, runs inside Guarded, which is given the seam to speak
  // through.
  Guarded(seam_, [&] {
    if (button == MenuButton::kQuit) {
      // Leaving comes before close(): the menu closes even when the viewer cannot be started, and
      // the test expects the notice and a hidden menu.
      LeaveSettings(seam_);
      close();
      return;
    }
    // Only buttons for which NeedsMasterDatabase holds are checked. A failed check ends the press
    // with no dialog, and the notice comes from the check itself.
    if (NeedsMasterDatabase(button) && !CheckMasterDatabase(session_, seam_)) return;
    OpenDialog(button);
  });
}

void SettingsMenu::OpenDialog(MenuButton button) {
  const DialogEntry* entry = DialogOf(button);
  if (entry == nullptr) return;  // 終了: Press leaves before it opens a dialog
  // The dialog gets this session and seam, this window as its parent, the printer and drive
  // lookups, and a callback that refreshes the buttons as soon as a mode is registered.
  const DialogContext context{.session = session_,
                              .seam = seam_,
                              .parent = this,
                              .mode_registered = [this] { ShowMode(); },
                              .printers = InstalledPrinterNames,
                              .drives = MountedDrives};
  // Qualified so that it reaches the namespace function and not this member of the same name.
  velmori::OpenDialog(*entry, context);
}

void SettingsMenu::ShowMode() {
  for (const MenuEntry& entry : kEntries) {
    // A name that no child carries is skipped, and that button keeps whatever state it had.
    if (auto* button = findChild<QPushButton*>(entry.name)) {
      button->setEnabled(MenuButtonEnabled(entry.button, session_.ClientMode));
    }
  }
}

}  // namespace velmori
