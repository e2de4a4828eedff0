/*
 * Holds the menu's button rules and the two actions behind them. It says which buttons need the
 * master database and disables collection in client mode. It checks the master database path, with
 * a notice when it holds none, and leaves settings by raising the viewer's window or starting the
 * viewer.
 */
#include "settings/menu.h"

#include "platform/ipc/window_registry.h"
#include "settings/error_notice.h"
#include "settings/outside_program.h"

namespace velmori {

bool NeedsMasterDatabase(MenuButton button) {
  return button == MenuButton::kHeadings || button == MenuButton::kTagMaster ||
         button == MenuButton::kPageLayout;
}

bool MenuButtonEnabled(MenuButton button, bool client_mode) {
  // Only the collection button is ever disabled, and only in client mode.
  return !(client_mode && button == MenuButton::kCollection);
}

bool CheckMasterDatabase(const SettingsSession& session, MessageSeam& seam) {
  if (session.MasterDbPath.HoldsDatabase()) return true;
  seam.Notice(kNoMasterDatabaseText, kNoticeTitle);
  return false;
}

LeaveOutcome LeaveSettings(MessageSeam& seam) {
  if (FindWindow(kViewerWindowClass, kViewerWindowCaption)) {
    RequestForeground(kViewerWindowClass, kViewerWindowCaption);
    return LeaveOutcome::kViewerToFront;
  }
  return StartOutsideProgram(kViewerProgram, "", seam) ? LeaveOutcome::kViewerStarted
                                                       : LeaveOutcome::kViewerNotStarted;
}

}  // namespace velmori
