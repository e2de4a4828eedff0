#ifndef VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_
#define VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_

// frmSimekiri, the initial settings, on screen: the controls and their
// handlers handing over to the logic of settings/initial_settings.

#include <functional>

#include "platform/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/settings_dialog.h"
#include "settings/initial_settings.h"
#include "settings/session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace velmori {

class ClickableLabel;

class InitialSettingsForm : public SettingsDialog {
 public:
  // `mode_registered` runs after a registration, once the session holds
  // the registered mode: the menu shows its buttons for it at once.
  InitialSettingsForm(SettingsSession& session, MessageSeam& seam,
                      std::function<void()> mode_registered, QWidget* parent = nullptr);

  // Reads every key into the controls.
  void Load();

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

  QCheckBox *keep_five_minute_, *aggregate_to_now_, *edit_daily_, *edit_monthly_, *edit_yearly_;
  QLineEdit *title_, *password_, *node_, *window_x_, *window_y_, *window_width_, *window_height_;
  QLineEdit *heading_cell_width_, *data_cell_width_, *server_db_path_, *opc_server_, *excel_file_,
      *odbc_;
  QLineEdit* server_user_;
  QRadioButton *japanese_calendar_, *western_calendar_, *grouping_on_, *grouping_off_, *resizable_,
      *full_screen_;
  QRadioButton *on_top_, *not_on_top_, *server_, *client_;
  QComboBox *daily_start_, *monthly_start_, *yearly_start_;
  QLabel *width_label_, *height_label_, *server_db_label_;
  QLabel* font_labels_[4];
  ClickableLabel* color_swatch_;
  QWidget* browse_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_
