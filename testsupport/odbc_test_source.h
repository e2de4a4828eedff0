#ifndef VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_
#define VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_

// For tests only: an ODBC data source "LXDATA" over a SQLite file, reached
// through the SQLite ODBC driver. The driver list and the data source list
// lie in a temporary folder of their own, and the driver manager is pointed
// at them through ODBCSYSINI and ODBCINI, so the machine's own lists are
// neither read nor touched. Made once per process, before the first
// connection: the driver manager reads its lists when first used.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testsupport/temp_folder.h"

namespace velmori::test {

class TestOdbcSource {
 public:
  static constexpr const char* kName = "LXDATA";

  static const TestOdbcSource& Get() {
    static const TestOdbcSource source;
    return source;
  }

  // The SQLite file behind the data source; made by the driver on the
  // first connection unless a test made it before.
  std::filesystem::path database() const { return folder_.Path("source.db"); }

 private:
  TestOdbcSource() {
    // The name the Debian package registers the driver under; the driver
    // manager finds it in its own library folder.
    folder_.Write("odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    folder_.Write("odbc.ini", std::string("[") + kName +
                                  "]\nDriver=SQLite3\nDatabase=" + database().string() + "\n");
    setenv("ODBCSYSINI", folder_.folder().c_str(), 1);
    setenv("ODBCINI", folder_.Path("odbc.ini").c_str(), 1);
  }

  TempFolder folder_{"velmori-odbc"};
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_ODBC_TEST_SOURCE_H_
