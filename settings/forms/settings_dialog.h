#ifndef VELMORI_SETTINGS_FORMS_SETTINGS_DIALOG_H_
#define VELMORI_SETTINGS_FORMS_SETTINGS_DIALOG_H_

// What every dialog of 設定 is made of: the message seam its questions and
// notices go through, the session it works in, and one way to run a
// control's handler. Each dialog keeps to four steps:
//   Build()         makes the controls, once, from its constructor;
//   Load()          has the logic read the dialog's state and shows it;
//                   false when it could not (and said so), and the dialog
//                   is not to be shown;
//   ReadControls()  puts what the controls show into the state;
//   Render()        shows the state in the controls.
// The logic works on the state only, never on the controls. Every dialog
// of the list (settings/forms/dialog_list.h) is made from a DialogContext
// and nothing else.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config_keys.h"
#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "platform/qt/qt_drives.h"
#include "settings/session.h"
#include "settings/settings_transfer.h"
#include "settings/tag_list.h"

namespace velmori {

// Which control of a form shows a key of its dialog's table; a group of
// options by its first member.
struct KeyControl {
  const ConfigKey* key;
  const QWidget* control;
};
using KeyControls = std::vector<KeyControl>;

// What a dialog is made with: the menu gives the machine's printers and
// drives, the tests give none; a dialog opened over another gets what that
// one chose for it.
struct DialogContext {
  SettingsSession& session;
  MessageSeam& seam;
  QWidget* parent = nullptr;
  // Runs after 初期設定 registered a mode.
  std::function<void()> mode_registered = [] {};
  std::function<std::vector<std::string>()> printers = [] { return std::vector<std::string>{}; };
  std::function<std::vector<Drive>()> drives = [] { return std::vector<Drive>{}; };
  // The tag list: receives the tag of a choice; without it the list is for
  // browsing only.
  std::function<void(const TagListRow&)> tag_chosen;
  // The drive choice: what it runs, kFdExport or kFdImport.
  int16_t fd_mode = kFdExport;
};

class SettingsDialog : public QDialog {
 public:
  // A dialog that shows what it was made with loads nothing.
  virtual bool Load() { return true; }

 protected:
  // `session` is null for the dialogs outside the list, which are handed
  // what they work on.
  SettingsDialog(MessageSeam& seam, SettingsSession* session, QWidget* parent);
  explicit SettingsDialog(const DialogContext& context)
      : SettingsDialog(context.seam, &context.session, context.parent) {}

  // What a dialog opened over this one is made with.
  DialogContext Over() { return {.session = *session_, .seam = seam_, .parent = this}; }

  virtual void Build() = 0;
  // A dialog without state of its own keeps these empty.
  virtual void ReadControls() {}
  virtual void Render() {}

  // A control's handler: the controls read into the state, `handler` run
  // on it, then the state shown again. A failure of any kind becomes the
  // notice; the state is shown all the same, so that the controls show
  // whatever the logic changed before it failed.
  void Handle(const std::function<void()>& handler);

  // Load()'s two shapes. `read` fills the state, which is then shown; a
  // failure is told, nothing is shown and the answer is false.
  bool LoadState(const std::function<void()>& read);
  // The same from the master database, opened for the session (see
  // ReadFromMasterDatabase): false means the dialog is not to be shown.
  bool LoadFromMasterDatabase(const std::function<void(db::Database& master)>& read);

  MessageSeam& seam() const { return seam_; }
  // Only for a dialog made with a session.
  SettingsSession& session() const { return *session_; }

 private:
  MessageSeam& seam_;
  SettingsSession* session_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_SETTINGS_DIALOG_H_
