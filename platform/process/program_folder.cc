/*
 * Finds the running executable's folder through /proc/self/exe, looked up once per process unless
 * a test folder overrides it. RunFolder and RunSubfolder build on that folder and make each of
 * their folders owner-only before returning it.
 */
#include "platform/process/program_folder.h"

#include <system_error>

#include "platform/base/error.h"
#include "platform/files/owner_only.h"

namespace velmori {

namespace {

// Function-local static; an empty path means no test override is set.
std::filesystem::path& TestFolder() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw Failure(err::kPathNotFound, "ProgramFolder",
                  "cannot read /proc/self/exe: " + ec.message());
  }
  return exe.parent_path();
}

}  // namespace

std::filesystem::path ProgramFolder() {
  // Checked before the cached lookup, so a test can set or clear its folder at any time.
  if (!TestFolder().empty()) return TestFolder();
  // The program file cannot move while it runs, so one look is enough.
  static const std::filesystem::path folder = ExecutableFolder();
  return folder;
}

std::filesystem::path RunFolder() {
  std::filesystem::path run = RunFolderPath();
  MakeOwnerOnlyFolder(run, "RunFolder");
  return run;
}

std::filesystem::path RunFolderPath() { return ProgramFolder() / "run"; }

std::filesystem::path RunSubfolder(std::string_view name) {
  // RunFolder runs first, so the parent is made owner-only before its subfolder is.
  std::filesystem::path folder = RunFolder() / name;
  MakeOwnerOnlyFolder(folder, "RunFolder");
  return folder;
}

void SetProgramFolderForTest(const std::filesystem::path& folder) { TestFolder() = folder; }

}  // namespace velmori
