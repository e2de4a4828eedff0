#ifndef VELMORI_SETTINGS_FORMS_TAG_EDITOR_FORM_H_
#define VELMORI_SETTINGS_FORMS_TAG_EDITOR_FORM_H_

// frmTag, the tag editor, on screen: its controls, named as the editor's
// state names them, and handlers that read the controls into the state,
// hand over to the editor's logic (settings/tag_editor.h) and show the
// state again.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "platform/message_seam.h"
#include "settings/kind_boxes.h"
#include "settings/session.h"
#include "settings/tag_editor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace velmori {

class TagEditorForm : public QDialog {
 public:
  TagEditorForm(SettingsSession& session, MessageSeam& seam, QWidget* parent = nullptr);
  ~TagEditorForm() override;

  // Opens the master database and the editor on it. A database that
  // cannot be opened or read is told in a notice and the answer is false:
  // the dialog is then not to be shown.
  bool Load();

  const TagEditor& editor() const { return editor_; }

  // The keyboard's way out is 閉じる, rebuild question included, so that
  // no change of the tag order is left without the offer.
  void reject() override;

 private:
  void Build();
  void ReadControls();
  void Render();
  // Runs a handler on the state read from the controls, then shows it.
  void Handle(const std::function<void()>& handler);
  void OnKindBoxClicked(KindBox box);
  void OnTagList();
  void OnFormula();
  void OnFetch();
  void OnClose();

  SettingsSession& session_;
  MessageSeam& seam_;
  TagEditor editor_;
  bool closing_ = false;

  QLineEdit* tag_id_ = nullptr;  // hidden: the tag shown
  QLineEdit* tag_name_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QLineEdit* upper_limit_ = nullptr;
  QLineEdit* lower_limit_ = nullptr;
  QLineEdit* pulse_maximum_ = nullptr;
  QLineEdit* conversion_factor_ = nullptr;
  QLineEdit* excel_cell_ = nullptr;
  QComboBox* display_format_ = nullptr;
  QComboBox* major_heading_ = nullptr;
  QComboBox* middle_heading_ = nullptr;
  QComboBox* minor_heading_ = nullptr;
  QComboBox* unit_ = nullptr;
  QCheckBox* total_flag_ = nullptr;
  QCheckBox* average_flag_ = nullptr;
  QCheckBox* maximum_flag_ = nullptr;
  QCheckBox* minimum_flag_ = nullptr;
  // Every text box, list and check box, kept quiet while the state is shown.
  std::vector<QWidget*> quieted_;
  std::map<KindBox, QCheckBox*> kind_boxes_;
  QPlainTextEdit* query_ = nullptr;
  QButtonGroup* rollup_ = nullptr;
  QButtonGroup* collection_ = nullptr;
  QButtonGroup* power_factor_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_TAG_EDITOR_FORM_H_
