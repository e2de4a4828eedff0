#include "settings/session.h"

#include "core/databases/db_paths.h"
#include "settings/error_notice.h"

namespace velmori {

db::Database& OpenMasterDatabase(SettingsSession& session) {
  CloseSharedDatabase(session);
  session.SharedDatabase = OpenDatabaseAt(session.MasterDbPath, kMasterSchema);
  return *session.SharedDatabase;
}

void CloseSharedDatabase(SettingsSession& session) {
  if (session.SharedDatabase) session.SharedDatabase->Close();
  session.SharedDatabase.reset();
}

bool ReadFromMasterDatabase(SettingsSession& session, MessageSeam& seam,
                            const std::function<void(db::Database& master)>& read,
                            const BusyRunner& busy) {
  db::Database* master = nullptr;
  if (!NoticeOnFailure(seam, kDatabaseOpenFailedText,
                       [&] { busy([&] { master = &OpenMasterDatabase(session); }); })) {
    return false;
  }
  if (!NoticeOnFailure(seam, kListReadFailedText, [&] { busy([&] { read(*master); }); })) {
    CloseSharedDatabase(session);
    return false;
  }
  return true;
}

}  // namespace velmori
