#ifndef VELMORI_SETTINGS_DRIVE_IMPORT_CHECKS_H_
#define VELMORI_SETTINGS_DRIVE_IMPORT_CHECKS_H_

// What the import of the settings (settings_transfer.h) asks of a drive's
// files before it replaces anything: the drive's content is whatever
// someone put there, so each file is looked at for what it claims to be.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/db/db.h"

namespace velmori {

// Whether the drive whose root is `root` holds a database to import: a
// regular file "Velmori.mdb" there (a symbolic link is none). A root that cannot be looked into, or
// is no folder, is a Failure.
bool DriveHoldsDatabase(const std::filesystem::path& root);

// Whether `bytes` are a configuration file: text (tabs and line ends are
// its only control bytes, and the end-of-file mark of old editors) with at
// least one "[section]" line.
bool LooksLikeConfiguration(std::string_view bytes);

// The drive's configuration file `path`, read whole once it is known to be
// one: at most a megabyte of LooksLikeConfiguration text in a file of the
// drive's own (a symbolic link is not followed), otherwise a Failure that
// says why.
std::string ReadDriveConfiguration(const std::filesystem::path& path);

// A key of the drive's configuration `config` (as read) that the programs
// read whole but could not, being longer than they take
// (StoredValueFault): a Failure that names it and the file `path`.
void CheckWholeValues(std::string_view config, const std::filesystem::path& path);

// What the import takes for a master database: sound pages, and every
// table of the master's layout; otherwise a Failure.
void CheckImportedMaster(db::Database& source);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_DRIVE_IMPORT_CHECKS_H_
