#ifndef VELMORI_SETTINGS_FORMS_SETTINGS_MENU_H_
#define VELMORI_SETTINGS_FORMS_SETTINGS_MENU_H_

// frmSetteiMain, the menu of 設定: a borderless window over the whole
// screen with one frame of buttons in its middle. Every dialog opens
// modally over it; 終了 hands back to the report viewer and closes it.

#include <QWidget>

#include "platform/notice/message_seam.h"
#include "settings/menu.h"
#include "settings/session.h"

namespace velmori {

class SettingsMenu : public QWidget {
 public:
  SettingsMenu(SettingsSession& session, MessageSeam& seam, QWidget* parent = nullptr);

  // What a button does: the database check where it belongs, then its
  // dialog; 終了 leaves.
  void Press(MenuButton button);

 private:
  void Build();
  void OpenDialog(MenuButton button);
  // The buttons as the session's mode offers them.
  void ShowMode();

  SettingsSession& session_;
  MessageSeam& seam_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_SETTINGS_MENU_H_
