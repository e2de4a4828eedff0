#ifndef VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_
#define VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_

// Every dialog of 設定 in one list: the menu opens its own from it, and the
// tests walk all of them, so a new dialog is added here and nowhere else.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_seam.h"
#include "platform/qt/qt_drives.h"
#include "settings/menu.h"
#include "settings/session.h"

namespace velmori {

// What a dialog is made and loaded with: the menu gives the machine's
// printers and drives, the tests give none.
struct DialogContext {
  SettingsSession& session;
  MessageSeam& seam;
  QWidget* parent = nullptr;
  // Runs after 初期設定 registered a mode.
  std::function<void()> mode_registered = [] {};
  std::function<std::vector<std::string>()> printers = [] { return std::vector<std::string>{}; };
  std::function<std::vector<Drive>()> drives = [] { return std::vector<Drive>{}; };
};

struct DialogEntry {
  const char* name;  // for the tests' messages
  // The menu's button that opens it; none for a dialog another one opens.
  std::optional<MenuButton> button;
  std::function<std::unique_ptr<QDialog>(const DialogContext&)> make;
  // Reads what the dialog shows; false when it could not (and said so),
  // and the dialog is not to be shown.
  std::function<bool(QDialog&, const DialogContext&)> load;
};

const std::vector<DialogEntry>& SettingsDialogs();

// The entry of a menu button; null for 終了.
const DialogEntry* DialogOf(MenuButton button);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_
