#ifndef VELMORI_SETTINGS_FORMS_LAYOUT_EDITOR_FORM_H_
#define VELMORI_SETTINGS_FORMS_LAYOUT_EDITOR_FORM_H_

// frmJyoho, the page layout editor, on screen, with its operation dialog
// frmJyoho2 and its row dialog frmSonyu opened over it; all three thin
// over settings/layout_editor.h and settings/layout_pages.h.

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/layout_editor.h"
#include "settings/session.h"

class QComboBox;
class QTableWidget;

namespace velmori {

class LayoutEditorForm : public SettingsDialog {
 public:
  explicit LayoutEditorForm(const DialogContext& context);
  ~LayoutEditorForm() override;

  // Opens the master database and shows page 1 of 日報. A database that
  // cannot be opened or read is told, and the answer is false: the editor
  // is then not to be shown.
  bool Load() override;

  const LayoutEditorState& state() const { return state_; }

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;
  void Show();      // the kind and page of the boxes, read afresh
  void ReadPage();  // the page of the state, read afresh
  void OnCellPressed(int row, int col);
  void OpenOperation(LayoutOperation op);

  LayoutEditorState state_;
  QComboBox* kind_ = nullptr;
  QComboBox* page_ = nullptr;
  QComboBox* title_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_LAYOUT_EDITOR_FORM_H_
