#ifndef VELMORI_SETTINGS_SESSION_H_
#define VELMORI_SETTINGS_SESSION_H_

// What every dialog of 設定 shares while the program runs: the database
// paths and mode worked out at start-up, and the one open database the
// dialog on screen works on. Members keep the names the dialogs have
// always used for them.

#include <functional>
#include <memory>
#include <string>

#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/launch.h"
#include "settings/tag_form.h"
#include "settings/tag_list.h"

namespace velmori {

struct SettingsSession {
  db::Place MasterDbPath;
  db::Place DataDbPath;
  bool ClientMode = false;
  // The open database of the dialog on screen (a dialog over it works on
  // the same); none between dialogs.
  std::shared_ptr<db::Database> SharedDatabase;
  // A server's master database stays open between dialogs: the session
  // keeps one connection, whose statements are prepared once, and a
  // dialog opens without making one.
  std::shared_ptr<db::Database> ServerMaster;

  // The formula dialog and the tag list keep what they hold from one
  // opening to the next, the formula dialog for the whole run: the tag
  // editor reads the formula, and every editor opens the same list.
  CalcFormState CalcForm;
  TagListState TagList;

  void SetPaths(const SettingsPaths& paths) {
    MasterDbPath = paths.MasterDbPath;
    DataDbPath = paths.DataDbPath;
    ClientMode = paths.ClientMode;
    ServerMaster.reset();  // made again for the place now named, when needed
  }
};

// Opens the master database into SharedDatabase, replacing (and closing)
// the one held before. A file that is missing or no database is a Failure.
// On a server the session's connection serves again while it answers.
db::Database& OpenMasterDatabase(SettingsSession& session);
void CloseSharedDatabase(SettingsSession& session);

// Opens the master database and lets `read` fill a form's lists from it,
// each step with its notice (kDatabaseOpenFailedText, kListReadFailedText)
// on a failure; a failed read closes the database again. False after a
// failure. Each step runs through `busy`, its notice after it.
bool ReadFromMasterDatabase(SettingsSession& session, MessageSeam& seam,
                            const std::function<void(db::Database& master)>& read,
                            const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_SESSION_H_
