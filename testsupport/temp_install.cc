/*
 * Makes a temporary folder the program folder while the object lives, then restores the previous
 * one on destruction.
 */
#include "testsupport/temp_install.h"

#include "platform/process/program_folder.h"

namespace velmori::test {

TempInstall::TempInstall(const std::string& name) : TempFolder(name), previous_(ProgramFolder()) {
  SetProgramFolderForTest(folder());
}

TempInstall::~TempInstall() { SetProgramFolderForTest(previous_); }

}  // namespace velmori::test
