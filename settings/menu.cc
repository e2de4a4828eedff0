#include "settings/menu.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/error_log.h"
#include "platform/program_folder.h"
#include "platform/spawn.h"
#include "platform/window_registry.h"
#include "settings/error_notice.h"

namespace velmori {

bool NeedsMasterDatabase(MenuButton button) {
  return button == MenuButton::cmdKoumoku || button == MenuButton::cmdTag ||
         button == MenuButton::cmdPage;
}

bool MenuButtonEnabled(MenuButton button, bool client_mode) {
  return !(client_mode && button == MenuButton::cmdSyuSettei);
}

bool CheckMasterDatabase(const SettingsSession& session, MessageSeam& seam) {
  std::error_code ec;
  const std::filesystem::path path(session.MasterDbPath);
  if (!session.MasterDbPath.empty() && std::filesystem::exists(path, ec) &&
      !std::filesystem::is_directory(path, ec)) {
    return true;
  }
  seam.Notice(kNoMasterDatabaseText, kNoticeTitle);
  return false;
}

std::string ViewerNotStartedText() {
  return "Ledrixを起動できません " + (ProgramFolder() / "Ledrix").string();
}

LeaveOutcome LeaveSettings(MessageSeam& seam) {
  if (FindWindow(kViewerWindowClass, kViewerWindowCaption)) {
    RequestForeground(kViewerWindowClass, kViewerWindowCaption);
    return LeaveOutcome::kViewerToFront;
  }
  if (StartProgram(kViewerProgram)) return LeaveOutcome::kViewerStarted;
  const std::string text = ViewerNotStartedText();
  // The log first: the engineer may leave the box standing.
  try {
    WriteErrorLog("設定 Ledrix起動エラー発生", (ProgramFolder() / "Ledrix").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "設定: %s (%s)\n", text.c_str(), e.what());
  }
  seam.Notice(text, kNoticeTitle, MsgIcon::kExclamation);
  return LeaveOutcome::kViewerNotStarted;
}

}  // namespace velmori
