#ifndef VELMORI_SETTINGS_FORMS_COLLECTION_FORM_H_
#define VELMORI_SETTINGS_FORMS_COLLECTION_FORM_H_

// frmSyuSyu, collection start and stop, on screen.

#include "platform/notice/message_seam.h"
#include "platform/qt/qt_keep_painted.h"
#include "settings/collection.h"
#include "settings/config_file.h"
#include "settings/forms/key_controls.h"
#include "settings/forms/settings_dialog.h"

class QLineEdit;

namespace velmori {

class CollectionForm : public SettingsDialog {
 public:
  explicit CollectionForm(const DialogContext& context);

  // Shows the two keys.
  bool Load() override;
  const CollectionState& state() const { return state_; }

  // The control that shows each key of the dialog's table.
  KeyControls ControlsOfKeys() const;

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  InstalledConfigFile file_{RunKeepingPainted};  // may wait for another writer
  CollectionState state_;
  FormKeys<CollectionState> keys_{CollectionKeys()};
  QLineEdit* engine_item_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_COLLECTION_FORM_H_
