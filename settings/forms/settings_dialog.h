#ifndef VELMORI_SETTINGS_FORMS_SETTINGS_DIALOG_H_
#define VELMORI_SETTINGS_FORMS_SETTINGS_DIALOG_H_

// What every dialog of 設定 is made of: the message seam its questions and
// notices go through, the session it works in, and one way to run a
// control's handler. Each dialog keeps to four steps:
//   Build()         makes the controls, once, from its constructor;
//   Load()          has the logic read the dialog's state and shows it (its
//                   own arguments and answer: what the dialog needs to
//                   open, and whether it may then be shown);
//   ReadControls()  puts what the controls show into the state;
//   Render()        shows the state in the controls.
// The logic works on the state only, never on the controls.

#include <QDialog>
#include <functional>
#include <vector>

#include "core/config/config_keys.h"
#include "platform/db/db.h"
#include "platform/message_seam.h"
#include "settings/session.h"

namespace velmori {

// Which control of a form shows a key of its dialog's table; a group of
// options by its first member.
struct KeyControl {
  const ConfigKey* key;
  const QWidget* control;
};
using KeyControls = std::vector<KeyControl>;

class SettingsDialog : public QDialog {
 protected:
  // `session` is null for the dialogs that work on VELMORI.ini alone.
  SettingsDialog(MessageSeam& seam, SettingsSession* session, QWidget* parent);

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
