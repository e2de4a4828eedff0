#ifndef VELMORI_PLATFORM_PROGRAM_FOLDER_H_
#define VELMORI_PLATFORM_PROGRAM_FOLDER_H_

#include <filesystem>

namespace velmori {

// The folder that holds the running program's file. All programs of one
// installation lie in it, and every file they share (configuration,
// databases, logs) is found beneath it. Worked out once per process.
std::filesystem::path ProgramFolder();

// The folder beneath the program folder where running programs leave their
// locks and sockets. Made when it does not exist; a folder that cannot be
// made is a Failure (err::kPathFileAccess).
std::filesystem::path RunFolder();

// Makes ProgramFolder() answer `folder` from now on, so tests can build a
// temporary installation; an empty path returns to the real folder.
void SetProgramFolderForTest(const std::filesystem::path& folder);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROGRAM_FOLDER_H_
