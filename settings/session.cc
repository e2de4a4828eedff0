#include "settings/session.h"

namespace velmori {

db::Database& OpenMasterDatabase(SettingsSession& session) {
  CloseSharedDatabase(session);
  session.SharedDatabase = db::Database::Open(session.MasterDbPath);
  return *session.SharedDatabase;
}

void CloseSharedDatabase(SettingsSession& session) {
  if (session.SharedDatabase) session.SharedDatabase->Close();
  session.SharedDatabase.reset();
}

}  // namespace velmori
