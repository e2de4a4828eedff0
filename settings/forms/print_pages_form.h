#ifndef VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_
#define VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_

// frmPageOut, the print page lists, on screen, thin over
// settings/print_pages.h.

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/print_pages.h"
#include "settings/session.h"

class QComboBox;
class QListWidget;

namespace velmori {

class PrintPagesForm : public SettingsDialog {
 public:
  explicit PrintPagesForm(const DialogContext& context);
  ~PrintPagesForm() override;

  // Opens the master database and lists 日報. A database that cannot be
  // opened or read is told and the answer is false.
  bool Load() override;

  const PrintPagesState& state() const { return state_; }

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;

  PrintPagesState state_;
  QComboBox* kind_ = nullptr;
  QListWidget* registered_ = nullptr;
  QListWidget* out_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_
