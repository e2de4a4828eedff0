#include "settings/session.h"

#include <exception>

#include "core/databases/schema.h"
#include "settings/error_notice.h"

namespace velmori {

namespace {

// Whether the session's server connection still serves: one it lost (the
// server restarted, the link died) is made anew.
bool Answers(db::Database& server) {
  try {
    server.OpenRecordset("SELECT 1 AS [alive]", db::RecordsetType::kSnapshot)->Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

db::Database& OpenMasterDatabase(SettingsSession& session) {
  CloseSharedDatabase(session);
  if (!session.MasterDbPath.KeepsConnection()) {
    session.SharedDatabase = session.MasterDbPath.Open(kMasterSchema);
    return *session.SharedDatabase;
  }
  if (session.ServerMaster && !Answers(*session.ServerMaster)) {
    try {
      session.ServerMaster->Close();
    } catch (const std::exception&) {
      // Gone already: a new one is made all the same.
    }
    session.ServerMaster.reset();
  }
  if (!session.ServerMaster) {
    session.ServerMaster = session.MasterDbPath.Open(kMasterSchema);
  }
  session.SharedDatabase = session.ServerMaster;
  return *session.SharedDatabase;
}

void CloseSharedDatabase(SettingsSession& session) {
  // The session's server connection stays for the next dialog.
  if (session.SharedDatabase && session.SharedDatabase != session.ServerMaster)
    session.SharedDatabase->Close();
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
