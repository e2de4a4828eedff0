#include "settings/settings_transfer.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/db_paths.h"
#include "platform/db_file.h"
#include "platform/fd.h"
#include "platform/file_failure.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "設定";

fs::path InstalledConfig() { return ProgramFolder() / "VELMORI.ini"; }

std::string ReadWhole(const fs::path& path) {
  std::string bytes;
  if (const int e = ReadFileWhole(path, &bytes); e != 0) {
    throw FileFailure(kSource, "cannot read", path.string(), e);
  }
  return bytes;
}

// The import's look-up on the drive: whether its root holds the database;
// a root that cannot be looked into is a Failure.
bool DriveHoldsDatabase(const fs::path& root) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) throw FileFailure(kSource, "cannot read the drive", root, errno);
  if (!S_ISDIR(st.st_mode)) {
    throw FileFailure(kSource, "cannot read the drive", root.string(), ENOTDIR);
  }
  const fs::path database = root / kDriveDatabaseName;
  if (::stat(database.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw FileFailure(kSource, "cannot read the drive", database.string(), errno);
  }
  return S_ISREG(st.st_mode);
}

}  // namespace

const char* TransferDirectionText(int16_t fd_mode) {
  return fd_mode == kFdImport ? "指定ドライブ－＞ＤＢ" : "ＤＢ－＞指定ドライブ";
}

bool CheckTransferDatabase(const SettingsSession& session, MessageSeam& seam) {
  std::error_code ec;
  if (!session.MasterDbPath.empty() && fs::is_regular_file(session.MasterDbPath, ec)) return true;
  seam.Notice(kNoTransferDatabaseText, kNoticeTitle);
  return false;
}

bool BackupSettingsToDrive(const SettingsSession& session, const fs::path& root,
                           MessageSeam& seam, const BusyRunner& busy) {
  return NoticeOnFailure(seam, kExportFailedText, [&] {
    busy([&] {
      db::CopyDatabase(session.MasterDbPath, (root / kDriveDatabaseName).string());
      const fs::path config = root / kDriveConfigName;
      if (const int e = WriteFileWhole(config, ReadWhole(InstalledConfig())); e != 0) {
        throw FileFailure(kSource, "cannot write", config.string(), e);
      }
    });
  });
}

bool RestoreSettingsFromDrive(const fs::path& root, MessageSeam& seam, const BusyRunner& busy) {
  return NoticeOnFailure(seam, kImportFailedText, [&] {
    busy([&] {
      // The configuration is read before anything is replaced; the
      // database copy opens its source first as well.
      const std::string config = ReadWhole(root / kDriveConfigName);
      db::CopyDatabase((root / kDriveDatabaseName).string(), FormMasterDbPath("", ProgramFolder()));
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
