#ifndef VELMORI_PLATFORM_PROCESS_PROGRAM_FOLDER_H_
#define VELMORI_PLATFORM_PROCESS_PROGRAM_FOLDER_H_

#include <filesystem>
#include <string_view>

namespace velmori {

// The folder that holds the running program's file. All programs of one
// installation lie in it, and every file they share (configuration,
// databases, logs) is found beneath it. Worked out once per process.
std::filesystem::path ProgramFolder();

// The folder beneath the program folder where running programs leave their
// locks and sockets. It is this account's and no other may enter it (made
// so when missing, given that mode when not): another account could take
// a program's lock or plant a link there. A folder that cannot be made, a
// symbolic link in its place and a folder of another account are a Failure.
std::filesystem::path RunFolder();

// Where the run folder is, neither made nor checked: a client looks there
// for what a running program left, and only the program that leaves
// something makes the folder (RunFolder, RunSubfolder).
std::filesystem::path RunFolderPath();

// The folder `name` of the run folder, made and held as the run folder is.
std::filesystem::path RunSubfolder(std::string_view name);

// Makes ProgramFolder() answer `folder` from now on, so tests can build a
// temporary installation; an empty path returns to the real folder.
void SetProgramFolderForTest(const std::filesystem::path& folder);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROCESS_PROGRAM_FOLDER_H_
