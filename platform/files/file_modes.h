#ifndef VELMORI_PLATFORM_FILES_FILE_MODES_H_
#define VELMORI_PLATFORM_FILES_FILE_MODES_H_

// The modes of what the programs make. Only the programs' account writes
// an installation; the collection engine's group may write its raw folder
// too; no other account may write any of it. So a file or folder gets its
// mode from here, set once it is made, and the umask a program was started
// with has no say in it. A copy takes the mode of its kind, never its
// original's: no set-user-id bit and no wider mode travels with it.

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace velmori {

// Data of every kind: databases, logs, reports, exports, backups.
inline constexpr mode_t kOwnFileMode = 0600;
// A program of the installation.
inline constexpr mode_t kOwnProgramMode = 0700;
inline constexpr mode_t kOwnFolderMode = 0700;
// The program folder, and folders mkinstall makes above it: the engine's
// group passes through to the raw folder, and sees nothing else.
inline constexpr mode_t kProgramFolderMode = 0710;
// The raw folder, which the collection engine's group writes.
inline constexpr mode_t kRawFolderMode = 0770;

// Gives the file or folder open as `fd` `mode`: 0 or the errno.
int SetMode(int fd, mode_t mode);

// Makes the one folder `folder`, whose parent must be there, with `mode`,
// and syncs the parent: a new name survives a power cut only once its own
// folder is synced, and a folder lost takes every file written into it
// along. 0, EEXIST when something of that name is there (nothing is
// synced then: its maker did that), or the errno. Every folder the
// programs make is made here.
int MakeOneFolder(const std::filesystem::path& folder, mode_t mode = kOwnFolderMode);

// Makes `folder` with `mode`, and every missing folder above it as well,
// each through MakeOneFolder; folders that are there keep their own. 0 or
// the errno. `made`, when given, receives the folders made, the outermost
// first, a folder made before a failure too.
int MakeFolders(const std::filesystem::path& folder, mode_t mode = kOwnFolderMode,
                std::vector<std::filesystem::path>* made = nullptr);

// The mode a copy of a file of `original_mode` takes: a program's when the
// original may be run, a data file's otherwise.
mode_t CopyModeOf(mode_t original_mode);

// Copies the regular file `from` to `to`, which must not exist yet (no
// link in its place is followed), giving the copy `mode` before its first
// byte. A failed copy leaves nothing at `to`. 0 or the errno; EINVAL when
// `from` is no regular file.
int CopyFileAs(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_FILE_MODES_H_
