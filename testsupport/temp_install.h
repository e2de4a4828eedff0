#ifndef VELMORI_TESTSUPPORT_TEMP_INSTALL_H_
#define VELMORI_TESTSUPPORT_TEMP_INSTALL_H_

// A throw-away program folder for tests: a temporary folder set as the
// program folder while it lives; the folder before it is set again after.

#include <filesystem>
#include <string>

#include "testsupport/temp_folder.h"

namespace velmori::test {

class TempInstall : public TempFolder {
 public:
  explicit TempInstall(const std::string& name = "velmori-test");
  ~TempInstall();

 private:
  std::filesystem::path previous_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_TEMP_INSTALL_H_
