#ifndef VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_
#define VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_

// frmInkan, the seal-box settings, on screen: the count options, and the
// four boxes in a row (box 1 at the right), each with its caption.

#include "platform/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/settings_dialog.h"
#include "settings/seal_boxes.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QRadioButton;

namespace velmori {

class SealBoxesForm : public SettingsDialog {
 public:
  explicit SealBoxesForm(MessageSeam& seam, QWidget* parent = nullptr);

  void Load();
  const SealBoxState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  SealBoxState state_;
  QRadioButton* count_options_[kMaxSealBoxes + 1];
  QLineEdit* captions_[kMaxSealBoxes];
  QFrame* outlines_[kMaxSealBoxes];
  QCheckBox* first_page_only_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_
