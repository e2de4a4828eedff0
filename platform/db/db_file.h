#ifndef VELMORI_PLATFORM_DB_FILE_H_
#define VELMORI_PLATFORM_DB_FILE_H_

// A database file as a whole: copied and compacted through the engine, so
// that both are safe while other programs read and write the file.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmori::db {

class Database;

// Looked at on the source of a copy before anything is written. It throws
// a Failure to refuse the source.
using SourceCheck = std::function<void(Database& source)>;

// Copies the database `from` whole to the file `to` with the engine's
// online backup: the copy holds the source as one moment saw it (every row
// committed before the copy began, nothing half written), while other
// programs go on writing the source, which is only read.
//
// `to` is a name someone chose (a drive, a folder of backups), so nothing
// there is opened or written into, and a symbolic link there is not
// followed: the copy is made beside it as a new file (exclusive create,
// owner-only) and renamed over the name, which replaces a link itself,
// never what it leads to. A folder there is refused, and so is a database
// that a program has open or a crash left mid-write (its journal or
// write-ahead log beside it, which would be taken for the new file's).
//
// `wait` is how long a write of another program under way is waited
// for (none: as long as any write of the layer waits). `to` the same file as
// `from` fails before anything is written; so does a source that `check`
// refuses, which sees the source as the copy then takes it (one read of
// both). Every failure leaves `to` as it was. Failures are
// velmori::Failure naming the file.
void CopyDatabase(const std::string& from, const std::string& to,
                  std::optional<std::chrono::milliseconds> wait = std::nullopt,
                  const SourceCheck& check = nullptr);

// The engine's integrity check of the whole database: a file whose pages
// are damaged (a disk or a copy that failed) is a Failure err::kDbNotDatabase
// naming the file and the first faults found, also where the damage keeps
// the check itself from running. Nothing is written.
void CheckIntegrity(Database& db);

// Compacts the database file in place (the engine's VACUUM), as one write
// like any other: rows stored before and after it are kept, and readers
// go on meanwhile. A write of another program under way is waited for up
// to `wait` (none: as long as any write of the layer waits); then the
// compaction fails with err::kDbLocked and the file is as it was.
void CompactInPlace(const std::string& path,
                    std::optional<std::chrono::milliseconds> wait = std::nullopt);

// Removes the database file `path` with the side files the engine keeps
// beside it (its rollback journal, write-ahead log and the log's shared
// memory): a database no program has open, such as one made and then
// given up. What is not there, or cannot be removed, is passed over.
void RemoveDatabaseFile(const std::string& path);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_FILE_H_
