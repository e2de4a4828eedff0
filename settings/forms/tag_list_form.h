#ifndef VELMORI_SETTINGS_FORMS_TAG_LIST_FORM_H_
#define VELMORI_SETTINGS_FORMS_TAG_LIST_FORM_H_

// frmItiran, the tag list, on screen. What it shows lives in the session
// (settings/tag_list.h), so a list hidden after a choice comes back as it
// was at the next opening; the window itself is made for each opening.

#include <functional>

#include "platform/notice/message_seam.h"
#include "settings/forms/settings_dialog.h"
#include "settings/session.h"
#include "settings/tag_list.h"

class QRadioButton;
class QTableWidget;
class QPushButton;

namespace velmori {

class TagListForm : public SettingsDialog {
 public:
  // The context's tag_chosen receives the tag of a choice; without it the
  // list is for browsing only: no 選択, and a double click does nothing.
  explicit TagListForm(const DialogContext& context);

  // Loads the list when it is not loaded and puts it at the top right
  // corner of the screen; it shows even when the load failed (and said
  // so). Shown, it stays until a choice hides it or 閉じる unloads it.
  bool Load() override;

  // 閉じる, and the keyboard's way out too: the list is unloaded.
  void reject() override;

 private:
  void Build() override;
  void Render() override;
  void Sort(bool by_name);
  void Choose();

  std::function<void(const TagListRow&)> chosen_;
  QRadioButton* by_name_ = nullptr;
  QRadioButton* by_comment_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* choose_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_TAG_LIST_FORM_H_
