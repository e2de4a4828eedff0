#ifndef VELMORI_SETTINGS_SETTINGS_TRANSFER_H_
#define VELMORI_SETTINGS_SETTINGS_TRANSFER_H_

// The export and import of the settings (frmMain, frmFD): the master
// database and the configuration file copied to the root of a drive, or
// from it back into the installation. On the drive they are "Velmori.mdb"
// and "velmori.ini"; in the program folder the configuration file is
// VELMORI.ini. An import changes nothing until both sources have been
// read, so a missing or unreadable source changes nothing. On a database server the master database
// is its schema "master", exported as a SQLite file of the installation's layout. The drive's files
// are written as new files, through no link (db::CopyDatabase, WholeFile).

#include <cstdint>
#include <filesystem>

#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/drive_import_checks.h"
#include "settings/session.h"

namespace velmori {

// FdMode: the direction frmMain opens frmFD for.
inline constexpr int16_t kFdExport = 1;
inline constexpr int16_t kFdImport = 2;

inline constexpr char kNoTransferDatabaseText[] = "ＤＢが存在しません";
inline constexpr char kNoImportDatabaseText[] = "展開するDBが存在しません";
inline constexpr char kDriveFailedText[] = "指定ドライブを確認して下さい ｴﾗｰ番号 ";
inline constexpr char kExportFailedText[] = "コピーできませんでした ｴﾗｰ番号 ";
inline constexpr char kImportFailedText[] = "展開できませんでした ｴﾗｰ番号 ";

// Label2 of frmFD for the direction.
const char* TransferDirectionText(int16_t fd_mode);

// The export and import buttons: true when the master database is there
// and frmFD may open; otherwise the notice kNoTransferDatabaseText.
bool CheckTransferDatabase(const SettingsSession& session, MessageSeam& seam);

// The export: MasterDbPath to <root>/Velmori.mdb (through the database
// engine, whole, while other programs write it; a server's master schema
// as a SQLite file), then VELMORI.ini to <root>/velmori.ini, both
// owner-only and each a new file renamed over the name there, so a link
// on the drive leads the copy nowhere. A failure is the notice kExportFailedText and
// skips what follows. True when both were copied.
bool BackupSettingsToDrive(const SettingsSession& session, const std::filesystem::path& root,
                           MessageSeam& seam, const BusyRunner& busy = RunPlainly);

// The import: both files of the drive read and checked first; then the
// master database of this program folder (LX_DataBase/Velmori.mdb,
// whatever MasterDbPath is) or, where [DB] Name is a server's URI, the
// server's master schema, replaced table by table in one transaction:
// only the layout's tables, columns and values are taken, and the
// installation keeps its own stored queries, never the drive's. Then
// VELMORI.ini is replaced whole among its other writers (on a server the
// installed [DB] Name stays). A drive's database with damaged pages, without
// every table of the master's layout or with anything the layout does not
// have, and a configuration file that is none (not text with sections, or
// over a megabyte) or whose database places are longer than the programs
// read (CheckWholeValues), replace nothing. A failure is the notice
// kImportFailedText. True when both were replaced.
bool RestoreSettingsFromDrive(const std::filesystem::path& root, MessageSeam& seam,
                              const BusyRunner& busy = RunPlainly);

// "実行" of frmFD on the drive whose root is `root`. True when frmFD closes:
// after an export, and after an import that was tried; no drive (a root
// that is not absolute), a drive that cannot be read (kDriveFailedText) or
// one without a database to import (kNoImportDatabaseText) keeps it open.
bool RunTransfer(const SettingsSession& session, int16_t fd_mode, const std::filesystem::path& root,
                 MessageSeam& seam, const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_SETTINGS_TRANSFER_H_
