#ifndef VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_
#define VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_

// frmInkan, the seal-box settings, on screen: the count options, and the
// four boxes in a row (box 1 at the right), each with its caption.

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/config_file.h"
#include "settings/forms/key_controls.h"
#include "settings/forms/settings_dialog.h"
#include "settings/seal_boxes.h"

class QFrame;

namespace velmori {

class SealBoxesForm : public SettingsDialog {
 public:
  explicit SealBoxesForm(const DialogContext& context);

  bool Load() override;
  const SealBoxState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  SealBoxState state_;
  FormKeys<SealBoxState> keys_{SealBoxKeys()};
  QFrame* outlines_[kMaxSealBoxes];
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_SEAL_BOXES_FORM_H_
