#ifndef VELMORI_SETTINGS_FORMS_DATA_CLEAR_FORM_H_
#define VELMORI_SETTINGS_FORMS_DATA_CLEAR_FORM_H_

// frmDataClear, the data clear, on screen: which report tables to empty,
// 実行 and 取消. It closes once the tables are cleared.

#include "platform/notice/message_seam.h"
#include "settings/db_maintenance.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"

class QRadioButton;

namespace velmori {

class DataClearForm : public SettingsDialog {
 public:
  explicit DataClearForm(const DialogContext& context);

  // The selected option, 0 (全データ) to 5.
  int chosen() const;

 private:
  void Build() override;

  QRadioButton* kinds_[kDataClearOptionCount];
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_DATA_CLEAR_FORM_H_
