#ifndef VELMORI_PLATFORM_ODBC_TEST_SOURCE_H_
#define VELMORI_PLATFORM_ODBC_TEST_SOURCE_H_

// For tests only: an ODBC data source "LXDATA" over a SQLite file, reached
// through the SQLite ODBC driver. The driver list and the data source list
// lie in a temporary folder of their own, and the driver manager is pointed
// at them through ODBCSYSINI and ODBCINI, so the machine's own lists are
// neither read nor touched. Made once per process, before the first
// connection: the driver manager reads its lists when first used.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace velmori::odbc::testing {

class TestOdbcSource {
 public:
  static constexpr const char* kName = "LXDATA";

  static const TestOdbcSource& Get() {
    static const TestOdbcSource source;
    return source;
  }

  // The SQLite file behind the data source; made by the driver on the
  // first connection unless a test made it before.
  std::filesystem::path database() const { return folder_ / "source.db"; }

  ~TestOdbcSource() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  TestOdbcSource() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmori-odbc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    // The name the Debian package registers the driver under; the driver
    // manager finds it in its own library folder.
    Write("odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    Write("odbc.ini", std::string("[") + kName + "]\nDriver=SQLite3\nDatabase=" +
                          database().string() + "\n");
    setenv("ODBCSYSINI", folder_.c_str(), 1);
    setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
  }

  void Write(const char* name, const std::string& text) const {
    std::ofstream(folder_ / name) << text;
  }

  std::filesystem::path folder_;
};

}  // namespace velmori::odbc::testing

#endif  // VELMORI_PLATFORM_ODBC_TEST_SOURCE_H_
