/*
 * Makes a unique empty folder under the system's temporary folder with mkdtemp, sets it as the
 * program folder, and removes it with its contents on destruction; Read and Write take paths
 * relative to it.
 */
#include "core/testing/temp_install.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/program_folder.h"

namespace velmori::testing {

TempInstall::TempInstall() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmori-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  SetProgramFolderForTest(folder_);
}

TempInstall::~TempInstall() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(folder_, ec);
}

std::string TempInstall::Read(const std::string& relative) const {
  // A missing file opens nothing and yields no characters, so Read returns "".
  std::ifstream in(folder_ / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TempInstall::Write(const std::string& relative, const std::string& bytes) const {
  const auto path = folder_ / relative;
  // Parent folders are created first, so Write works at any depth.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace velmori::testing
