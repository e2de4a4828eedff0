#ifndef VELMORI_SETTINGS_FORMS_TAG_EDITOR_FORM_H_
#define VELMORI_SETTINGS_FORMS_TAG_EDITOR_FORM_H_

// frmTag, the tag editor, on screen: its controls, named as the editor's
// state names them, and handlers that read the controls into the state,
// hand over to the editor's logic (settings/tag_editor.h) and show the
// state again.

#include <map>
#include <string>
#include <vector>

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/kind_boxes.h"
#include "settings/session.h"
#include "settings/tag_editor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;

namespace velmori {

class TagEditorForm : public SettingsDialog {
 public:
  explicit TagEditorForm(const DialogContext& context);
  ~TagEditorForm() override;

  // Opens the master database and the editor on it. A database that
  // cannot be opened or read is told in a notice and the answer is false:
  // the dialog is then not to be shown.
  bool Load() override;

  const TagEditor& editor() const { return editor_; }

  // The keyboard's way out is 閉じる, rebuild question included, so that
  // no change of the tag order is left without the offer.
  void reject() override;

 private:
  void Build() override;
  // The frames of the screen: the tag with its format, limits, headings
  // and roll-up at the left; the kind of collection and of tag at the
  // right; the row of buttons.
  QLayout* BuildTagColumn(QWidget* main);
  QLayout* BuildKindColumn(QWidget* main);
  QLayout* BuildButtons(QWidget* main);
  // The controls as the editor makes them: labels numbered in the order
  // they are made, every box kept quiet while the state is shown.
  QLabel* Label(QWidget* parent, const char* caption);
  QLineEdit* TextBox(QWidget* parent, const char* name, const char* tip, bool japanese = false);
  QComboBox* List(QWidget* parent, const char* name, const char* tip, bool typed);
  QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const char* tip);
  QCheckBox* KindCheckBox(QWidget* parent, KindBox box, const char* name, const char* tip);
  void ReadControls() override;
  void Render() override;
  void OnKindBoxClicked(KindBox box);
  void OnTagList();
  void OnFormula();
  void OnFetch();
  void OnClose();

  TagEditor editor_;
  bool closing_ = false;
  int labels_made_ = 0;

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
