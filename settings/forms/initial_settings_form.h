#ifndef VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_
#define VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_

// frmSimekiri, the initial settings, on screen: the controls and their
// handlers handing over to the logic of settings/initial_settings.

#include <functional>

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/key_controls.h"
#include "settings/forms/settings_dialog.h"
#include "settings/initial_settings.h"
#include "settings/session.h"

class QLabel;
class QLayout;

namespace velmori {

class ClickableLabel;

class InitialSettingsForm : public SettingsDialog {
 public:
  // `mode_registered` runs after a registration, once the session holds
  // the registered mode: the menu shows its buttons for it at once.
  explicit InitialSettingsForm(const DialogContext& context);

  // Reads every key into the controls.
  bool Load() override;

  const InitialSettingsState& state() const { return state_; }
  InstalledConfigFile& config_file() { return file_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  // The frames of the screen, in the order the tab key visits them: at the
  // left the top boxes, the report periods and the server panel; at the
  // right the screen size and the data grid; the bottom row and buttons.
  QLayout* BuildTopLeft();
  QWidget* BuildPeriodFrame();
  QWidget* BuildServerPanel();
  QWidget* BuildSizeFrame();
  QWidget* BuildGridFrame();
  QLayout* BuildBottomRow();
  QLayout* BuildButtons();
  void ReadControls() override;
  void Render() override;
  void ShowEnabled();
  void Register();

  std::function<void()> mode_registered_;
  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  InitialSettingsState state_;

  FormKeys<InitialSettingsState> keys_{InitialSettingsKeys()};
  QLabel *width_label_, *height_label_, *server_db_label_;
  ClickableLabel* color_swatch_;
  QWidget* browse_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_
