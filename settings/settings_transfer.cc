#include "settings/settings_transfer.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/config/config_keys.h"
#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/db_upkeep.h"
#include "core/databases/schema.h"
#include "core/databases/server_copy.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/db/sql_translate.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/whole_file.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"
#include "settings/drive_import_checks.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "設定";

fs::path InstalledConfig() { return ProgramFolder() / install::kConfigFile; }

std::string ReadWhole(const fs::path& path) {
  std::string bytes;
  if (const int e = ReadFileWhole(path, &bytes); e != 0) {
    throw FileFailure(kSource, "cannot read", path.string(), e);
  }
  return bytes;
}

// The drive's master database into the installation's master `installed`
// (its file, or the master schema of the server's database it names):
// checked first (a table or a column the layout does not know is refused
// too, as none of its names goes into a statement), then every table of
// the master's layout emptied and filled from it, and the layout's stored
// queries made anew, in one transaction. Only the layout's tables,
// columns and values are taken, never the drive's stored queries: their
// text is SQL that the programs run. The drive's file is read as one
// moment of it.
void ImportMaster(const fs::path& drive_master, const db::Place& installed) {
  std::error_code ec;
  if (fs::is_symlink(drive_master, ec)) {
    throw Failure(err::kDbCannotOpen, kSource,
                  drive_master.string() + " is a symbolic link, which is not followed");
  }
  auto source = db::Database::OpenReadOnly(drive_master.string());
  db::ReadSnapshot moment(*source);
  CheckImportedMaster(*source);
  const std::vector<TableLayout> tables = FileTablesToCopy(*source, kMasterSchema, kSource);
  // Only a database made here is removed again when the import fails.
  bool made = false;
  try {
    std::unique_ptr<db::Database> master;
    if (!installed.HoldsDatabase()) {
      // A client's own master, never made yet: made with the layout here.
      master = db::Database::Create(installed.name());
      made = true;
      CreateMasterSchema(*master);
    } else {
      master = installed.Open(kMasterSchema);
    }
    db::Transaction transaction(*master);
    for (const TableLayout& table : tables) {
      master->Execute("DELETE FROM " + db::QuoteName(table.name));
      CopyTableRows(*source, *master, table, kSource);
    }
    CarryAutonumbersToServer(*source, *master, tables, kSource);
    CreateMasterQueries(*master);
    transaction.Commit();
    master->Close();
  } catch (...) {
    if (made) installed.Remove();
    throw;
  }
}

// The drive's configuration `drive` with the places of the databases the
// installation's own configuration `own` names: a drive's file never
// chooses them. A master left on the drive would have its stored queries
// run by the programs, and a place on another computer is the engineer's
// to check, as mkinstall checks it. A key the installation lacks is left
// empty, which is its default.
std::string KeepInstalledDatabases(std::string drive, std::string_view own) {
  for (const ConfigKey* key : {&keys::kDbName, &keys::kBackUpDbName}) {
    const std::optional<std::string> mine = FindProfileValue(own, key->section, key->key);
    const std::optional<std::string> theirs = FindProfileValue(drive, key->section, key->key);
    if (mine == theirs || (!theirs && mine->empty())) continue;
    drive = SetProfileValue(drive, key->section, key->key, mine.value_or(""));
  }
  return drive;
}

}  // namespace

const char* TransferDirectionText(int16_t fd_mode) {
  return fd_mode == kFdImport ? "指定ドライブ－＞ＤＢ" : "ＤＢ－＞指定ドライブ";
}

bool CheckTransferDatabase(const SettingsSession& session, MessageSeam& seam) {
  // A server's schema is looked for when the transfer opens it.
  if (session.MasterDbPath.HoldsDatabase()) return true;
  seam.Notice(kNoTransferDatabaseText, kNoticeTitle);
  return false;
}

bool BackupSettingsToDrive(const SettingsSession& session, const fs::path& root, MessageSeam& seam,
                           const BusyRunner& busy) {
  return NoticeOnFailure(seam, kExportFailedText, [&] {
    busy([&] {
      const std::string drive_master = (root / install::kMasterDatabaseFile).string();
      CopyDatabaseToFile(session.MasterDbPath, kMasterSchema, drive_master);
      // The copy holds the report viewer's password as the installed file
      // does: owner-only, whatever an older copy on the drive allowed. A
      // drive whose file system keeps no modes ignores it.
      const fs::path config = root / install::kDriveConfigFile;
      if (const int e = WriteFileWhole(config, ReadWhole(InstalledConfig()), 0600,
                                       WholeFile::Inherit::kNothing);
          e != 0) {
        throw FileFailure(kSource, "cannot write", config.string(), e);
      }
    });
  });
}

bool RestoreSettingsFromDrive(const fs::path& root, MessageSeam& seam, const BusyRunner& busy) {
  return NoticeOnFailure(seam, kImportFailedText, [&] {
    busy([&] {
      // Both sources are read and checked before anything is replaced:
      // the database copy checks its source in the read it copies.
      std::string config = ReadDriveConfiguration(root / install::kDriveConfigFile);
      CheckWholeValues(config, root / install::kDriveConfigFile);
      config = KeepInstalledDatabases(config, ReadWhole(InstalledConfig()));
      ImportMaster(root / install::kMasterDatabaseFile,
                   MasterDbPlace().SharedOr(FormMasterDbPlace("", ProgramFolder())));
      if (const int e = ProfileReplaceWhole(InstalledConfig().string(), config); e != 0) {
        throw FileFailure(kSource, "cannot replace", InstalledConfig().string(), e);
      }
    });
  });
}

bool RunTransfer(const SettingsSession& session, int16_t fd_mode, const fs::path& root,
                 MessageSeam& seam, const BusyRunner& busy) {
  // No drive chosen (an empty list): never the working folder instead.
  if (!root.is_absolute()) {
    seam.Notice(ErrorNoticeText(kDriveFailedText,
                                FileFailure(kSource, "no drive chosen", root.string(), ENOENT)),
                kNoticeTitle);
    return false;
  }
  if (fd_mode == kFdExport) {
    BackupSettingsToDrive(session, root, seam, busy);
    return true;
  }
  bool holds = false;
  if (!NoticeOnFailure(seam, kDriveFailedText, [&] { holds = DriveHoldsDatabase(root); })) {
    return false;
  }
  if (!holds) {
    seam.Notice(kNoImportDatabaseText, kNoticeTitle);
    return false;
  }
  RestoreSettingsFromDrive(root, seam, busy);
  return true;
}

}  // namespace velmori
