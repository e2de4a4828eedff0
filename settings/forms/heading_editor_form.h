#ifndef VELMORI_SETTINGS_FORMS_HEADING_EDITOR_FORM_H_
#define VELMORI_SETTINGS_FORMS_HEADING_EDITOR_FORM_H_

// frmKoumoku, the heading and unit editor, on screen: the controls, and
// their handlers handing over to the editor's logic.

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/heading_editor.h"
#include "settings/session.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmori {

class HeadingEditorForm : public SettingsDialog {
 public:
  explicit HeadingEditorForm(const DialogContext& context);
  ~HeadingEditorForm() override;

  // Opens the master database and lists the 大項目 names. A database that
  // cannot be opened, or a list that cannot be read, is told in a notice
  // and the answer is false: the dialog is then not to be shown.
  bool Load() override;

  const HeadingEditorState& state() const { return state_; }

 private:
  void Build() override;
  void ReadControls() override;
  void Render() override;
  void Run(void (*operation)(HeadingEditorState&, db::Database&, MessageSeam&, const BusyRunner&));

  HeadingEditorState state_;
  QComboBox* combo_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_HEADING_EDITOR_FORM_H_
