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

  QCheckBox *chk5Min_, *chkGen_, *chkNip_, *chkGep_, *chkNen_;
  QLineEdit *txtTitle_, *txtPass_, *txtNode_, *txtX_, *txtY_, *txtWidth_, *txtHeight_;
  QLineEdit *txtLeftWidth_, *txtDataWidth_, *txtServerDbPath_, *txtOPC_, *txtExcel_, *txtODBC_;
  QLineEdit* txtSUser_;
  QRadioButton *OptWareki_, *OptSeireki_, *optKeta1_, *optKeta2_, *OptSize1_, *OptSize2_;
  QRadioButton *optZenMen1_, *optZenMen2_, *optServer_, *optClient_;
  QComboBox *cmbNippou_, *cmbGeppou_, *cmbNenpou_;
  QLabel *lblWidth_, *lblHeight_, *lblServerDB_;
  QLabel* lblFont_[4];
  ClickableLabel* lblColor_;
  QWidget* cmdSansyo_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_INITIAL_SETTINGS_FORM_H_
