#ifndef VELMORI_SETTINGS_MENU_H_
#define VELMORI_SETTINGS_MENU_H_

// The settings menu's work behind its buttons: which dialog a button opens,
// the database check before the dialogs on the master tables, and the way
// out of the program back to the report viewer.

#include "platform/notice/message_seam.h"
#include "settings/session.h"

namespace velmori {

// The menu's buttons, in their order on screen (and tab order).
enum class MenuButton {
  kInitialSettings,  // 初期設定: frmSimekiri
  kHeadings,         // 見出項目: frmKoumoku
  kTagMaster,        // タグマスター情報: frmTag
  kPageLayout,       // ページレイアウト: frmJyoho
  kMaintenance,      // 保守: frmMente
  kCollection,       // 収集設定: frmSyuSyu (server only)
  kEngineerTools,    // エンジニアツール: frmMain
  kQuit,             // 終了
};

// The dialogs on the master tables, which a button opens only when the
// master database file is there.
bool NeedsMasterDatabase(MenuButton button);
// Whether the button can be pressed in this mode.
bool MenuButtonEnabled(MenuButton button, bool client_mode);

inline constexpr char kNoMasterDatabaseText[] =
    "データベースが存在しません 保守メニューにて作成して下さい";

// True when a file is at MasterDbPath, or MasterDbPath is a database
// server's URI; otherwise the notice above and false. The file is looked
// for, not opened, and no connection is tried here: a server that cannot
// be reached is told by the dialog's own opening, which waits painted.
bool CheckMasterDatabase(const SettingsSession& session, MessageSeam& seam);

// The report viewer that 設定 hands back to when it is left.
inline constexpr char kViewerWindowClass[] = "ThunderRT6FormDC";
inline constexpr char kViewerWindowCaption[] = "LX_PRO";
inline constexpr char kViewerProgram[] = "Ledrix.exe";

enum class LeaveOutcome { kViewerToFront, kViewerStarted, kViewerNotStarted };

// The way out: the viewer's window to the front when it is there, else
// the viewer started from the program folder. A viewer that cannot be
// started is told to the engineer and written to the error log; the
// program ends either way, which is the caller's step.
LeaveOutcome LeaveSettings(MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_MENU_H_
