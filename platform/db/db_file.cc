#include "platform/db/db_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_access.h"
#include "platform/db/db_connection.h"
#include "platform/db/db_sqlite.h"
#include "platform/files/file_failure.h"
#include "platform/files/whole_file.h"

namespace velmori::db {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kSource[] = "DAO.DBEngine";

// The failure for an engine result on `path`. A lock that outlasted the
// wait says how long it was waited for.
Failure FileFailureOf(const std::string& path, int rc, const std::string& message,
                      std::chrono::milliseconds wait) {
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
    return Failure(
        err::kDbLocked, kSource,
        message + " (another program kept it locked for " + WaitText(wait) + ") (" + path + ")");
  }
  return SqliteFailure(path, nullptr, rc, message, kSource, "");
}

// Refuses what stands at the copy's name `to`, looked at as it is (a link
// is not followed), where the rename would do harm: a folder, and a
// database whose journal or write-ahead log lies beside it. That is one a
// program has open, or a crash left mid-write; the engine would take the
// side file for the new file's and damage it.
void CheckCopyName(const std::string& to) {
  struct stat st;
  if (::lstat(to.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw FileFailure(kSource, "cannot look at", to, errno);
  }
  if (S_ISDIR(st.st_mode)) {
    throw Failure(err::kDbCannotOpen, kSource, "'" + to + "' is not a file.");
  }
  for (const char* side : {"-wal", "-journal"}) {
    if (::lstat((to + side).c_str(), &st) == 0 || errno != ENOENT) {
      throw Failure(err::kDbLocked, kSource,
                    "Cannot copy onto the database '" + to +
                        "': another program has it open, or left it mid-write (" + to + side +
                        " lies beside it).");
    }
  }
}

// Every page of `source` into `dest`, in one read of the one and one write
// of the other. The engine asks the destination's busy handler for its
// lock but fails at once on the source's, which a writer there holds only
// for a moment: that is tried again until the wait is over.
void Backup(sqlite3* source, sqlite3* dest, const std::string& to, std::chrono::milliseconds wait) {
  sqlite3_busy_timeout(dest, static_cast<int>(wait.count()));
  sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
  if (backup == nullptr) {
    throw FileFailureOf(to, sqlite3_extended_errcode(dest), sqlite3_errmsg(dest), wait);
  }
  const Clock::time_point deadline = Clock::now() + wait;
  int rc;
  for (;;) {
    rc = sqlite3_backup_step(backup, -1);
    const int primary = rc & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    throw FileFailureOf(to, rc, std::string("Cannot copy the database: ") + sqlite3_errstr(rc),
                        wait);
  }
}

// A read of the source held from the check to the end of the copy, so
// that the copy takes what was checked; the backup goes on in a read it
// finds open.
class HeldRead {
 public:
  explicit HeldRead(Database& db) : handle_(SqliteHandleOf(db)) {
    if (const int rc = sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      throw FileFailureOf(db.path(), sqlite3_extended_errcode(handle_), sqlite3_errmsg(handle_),
                          kBusyTimeout);
    }
  }
  ~HeldRead() { sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr); }
  HeldRead(const HeldRead&) = delete;
  HeldRead& operator=(const HeldRead&) = delete;

 private:
  sqlite3* handle_;
};

}  // namespace

void CheckIntegrity(Database& db) {
  sqlite3* handle = SqliteHandleOf(db);
  // A server keeps its own pages; there is no file here to look at.
  if (handle == nullptr)
    throw Failure(err::kDbGeneric, kSource,
                  "The integrity check is for a database file (" + db.path() + ")");
  sqlite3_stmt* st = nullptr;
  // The first few faults say enough; the rest only makes the notice long.
  int rc = sqlite3_prepare_v2(handle, "PRAGMA integrity_check(3)", -1, &st, nullptr);
  std::string faults;
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    if ((rc = sqlite3_step(st)) != SQLITE_ROW) break;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::string_view row = text == nullptr ? "" : text;
    if (row == "ok") continue;
    // A row may hold several lines; the heading "*** in database main ***"
    // names no fault.
    while (!row.empty()) {
      const size_t end = std::min(row.find('\n'), row.size());
      const std::string_view line = row.substr(0, end);
      if (!line.empty() && !line.starts_with("***")) {
        faults += (faults.empty() ? "" : "; ") + std::string(line);
      }
      row.remove_prefix(std::min(end + 1, row.size()));
    }
  }
  const std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(handle);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    if ((rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB) {
      throw FileFailureOf(db.path(), rc, "Cannot check the database: " + message, kBusyTimeout);
    }
    faults = message;
  }
  if (!faults.empty()) {
    throw Failure(err::kDbNotDatabase, kSource,
                  "The database '" + db.path() + "' is damaged: " + faults);
  }
}

void CopyDatabase(const std::string& from, const std::string& to,
                  std::optional<std::chrono::milliseconds> wait_asked, const SourceCheck& check) {
  const std::chrono::milliseconds wait = wait_asked.value_or(kBusyTimeout);
  std::unique_ptr<Database> source = Database::OpenReadOnly(from);
  std::error_code ec;
  if (fs::equivalent(from, to, ec)) {
    throw Failure(err::kDbGeneric, kSource,
                  "Cannot copy the database '" + from + "' onto itself ('" + to + "').");
  }
  std::optional<HeldRead> held;
  if (check) {
    held.emplace(*source);
    check(*source);
  }
  CheckCopyName(to);

  WholeFile file;
  if (const int e = file.Create(to, 0600); e != 0) {
    throw FileFailure(kSource, "cannot make the copy beside", to, e);
  }
  // The new file is opened by its name, which a link put in its place is
  // not; its journal is kept in memory, so no side file is made beside it
  // in a folder someone else chose.
  sqlite3* dest = nullptr;
  int rc = sqlite3_open_v2(file.temp_path().c_str(), &dest,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(dest, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    const std::string message = dest != nullptr ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    sqlite3_close(dest);
    throw FileFailureOf(to, rc, "Cannot make the copy: " + message, wait);
  }
  try {
    Backup(SqliteHandleOf(*source), dest, to, wait);
  } catch (...) {
    sqlite3_close(dest);
    throw;
  }
  // Closed, so that the engine holds nothing of it when it is renamed.
  rc = sqlite3_close(dest);
  if (rc != SQLITE_OK) {
    throw FileFailureOf(to, rc, std::string("Cannot close the copy: ") + sqlite3_errstr(rc), wait);
  }
  if (const int e = file.Replace(to, WholeFile::Inherit::kNothing); e != 0) {
    throw FileFailure(kSource, "cannot replace", to, e);
  }
}

void RemoveDatabaseFile(const std::string& path) {
  for (const char* side : {"", "-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    fs::remove(path + side, ignored);
  }
}

void CompactInPlace(const std::string& path, std::optional<std::chrono::milliseconds> wait_asked) {
  const std::chrono::milliseconds wait = wait_asked.value_or(kBusyTimeout);
  std::unique_ptr<Database> db = Database::Open(path);
  sqlite3* handle = SqliteHandleOf(*db);
  sqlite3_busy_timeout(handle, static_cast<int>(wait.count()));
  if (const int rc = sqlite3_exec(handle, "VACUUM", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    const std::string message =
        std::string("Cannot compact the database: ") + sqlite3_errmsg(handle);
    throw FileFailureOf(path, sqlite3_extended_errcode(handle), message, wait);
  }
  // The compacted pages went through the write-ahead log; handed on to the
  // file now so that it shrinks, as far as other programs' readers let it.
  // What they hold back follows at a later checkpoint.
  sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  db->Close();
}

}  // namespace velmori::db
