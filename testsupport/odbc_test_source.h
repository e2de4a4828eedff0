#ifndef VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_
#define VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_

// For tests only: an ODBC data source "LXDATA" over a SQLite file, reached
// through the SQLite ODBC driver, and a second one, "LXDATA_BUSY", whose
// log-on waits while its file is locked (BusySourceLock). The driver list and the data source list
// lie in a temporary folder of their own, and the driver manager is pointed
// at them through ODBCSYSINI and ODBCINI, so the machine's own lists are
// neither read nor touched. Made once per process, before the first
// connection: the driver manager reads its lists when first used.

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"

namespace velmori::test {

class TestOdbcSource {
 public:
  static constexpr const char* kName = "LXDATA";
  // Its driver switches the file to a write-ahead log at every log-on, which
  // waits for a lock on the file, up to a busy time-out of 20 s.
  static constexpr const char* kBusyName = "LXDATA_BUSY";

  static const TestOdbcSource& Get() {
    static const TestOdbcSource source;
    return source;
  }

  // The SQLite file behind the data source; made by the driver on the
  // first connection unless a test made it before.
  std::filesystem::path database() const { return folder_.Path("source.db"); }
  std::filesystem::path busy_database() const { return folder_.Path("busy.db"); }

 private:
  TestOdbcSource() {
    // The name the Debian package registers the driver under; the driver
    // manager finds it in its own library folder.
    folder_.Write("odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    folder_.Write("odbc.ini", std::string("[") + kName + "]\nDriver=SQLite3\nDatabase=" +
                                  database().string() + "\n[" + kBusyName +
                                  "]\nDriver=SQLite3\nDatabase=" + busy_database().string() +
                                  "\nTimeout=20000\nJournalMode=WAL\n");
    setenv("ODBCSYSINI", folder_.folder().c_str(), 1);
    setenv("ODBCINI", folder_.Path("odbc.ini").c_str(), 1);
  }

  TempFolder folder_{"velmori-odbc"};
};

// What a program a test starts needs in its environment to reach the ODBC
// data sources listed in `folder` (odbc.ini, odbcinst.ini): ODBCSYSINI and
// ODBCINI.
inline std::vector<std::string> OdbcEnvironment(const std::filesystem::path& folder) {
  return {"ODBCSYSINI=" + folder.string(), "ODBCINI=" + (folder / "odbc.ini").string()};
}

// Holds the busy source's file locked while it lives, so a log-on to that
// source waits; a log-on that was left waiting goes on once it is gone.
class BusySourceLock {
 public:
  BusySourceLock() {
    const std::string path = TestOdbcSource::Get().busy_database().string();
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("open");
    // Waits for log-ons an earlier lock left behind; back from the
    // write-ahead log, so that the lock below keeps every reader out.
    sqlite3_busy_timeout(db_, 60000);
    Execute("PRAGMA journal_mode = DELETE");
    Execute("CREATE TABLE IF NOT EXISTS t (x)");
    Execute("BEGIN EXCLUSIVE");
    Execute("INSERT INTO t VALUES (1)");
  }
  ~BusySourceLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  BusySourceLock(const BusySourceLock&) = delete;
  BusySourceLock& operator=(const BusySourceLock&) = delete;

 private:
  void Execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  [[noreturn]] void Fail(const std::string& what) {
    const std::string message = what + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error(message);
  }

  sqlite3* db_ = nullptr;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_
