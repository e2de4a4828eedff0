#include "testsupport/temp_install.h"

#include "platform/error.h"
#include "platform/program_folder.h"

namespace velmori::test {

TempInstall::TempInstall(const std::string& name) : TempFolder(name) {
  SetProgramFolderForTest(folder());
}

TempInstall::~TempInstall() {
  try {
    if (ProgramFolder() == folder()) SetProgramFolderForTest({});
  } catch (const Failure&) {
    // The real folder cannot be found, so no test folder is set: nothing to undo.
  }
}

}  // namespace velmori::test
