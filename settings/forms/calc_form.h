#ifndef VELMORI_SETTINGS_FORMS_CALC_FORM_H_
#define VELMORI_SETTINGS_FORMS_CALC_FORM_H_

// frmCalc, the formula of a calculated tag, on screen: six operand boxes
// A to F and the formula. What it holds lives in the session for the
// whole run, so it outlives the tag shown and the editor; "OK" only hides
// it. A double click on an operand box picks its tag from the tag list.

#include <array>

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"

class QLineEdit;

namespace velmori {

class CalcForm : public SettingsDialog {
 public:
  explicit CalcForm(const DialogContext& context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build() override;
  void Render() override;
  void PickOperand(int index);

  std::array<QLineEdit*, 6> memory_{};
  QLineEdit* formula_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_CALC_FORM_H_
