#ifndef VELMORI_PLATFORM_FILES_OWNER_ONLY_H_
#define VELMORI_PLATFORM_FILES_OWNER_ONLY_H_

// Files that the programs of an installation share among themselves alone:
// lock files, and the folders that hold locks and sockets. They belong to
// the account that runs the programs and only it may use them, and no name
// of theirs is followed elsewhere: another account can neither take a
// program's lock nor make a program make or open a file somewhere else.
// The same holds for files in a folder that another account may write
// too: their names lead nowhere else.

#include <filesystem>
#include <string>

#include "platform/files/fd.h"

namespace velmori {

// Opens `path` for reading and writing, making it when missing, as a
// regular file of this account that no other may read or write (0600).
// A symbolic link in its place is not followed, and nothing but a regular
// file is taken, so a FIFO there never blocks the open. One of ours with
// another mode is given 0600 first. Anything else, a file of another
// account included, is a Failure naming `source` and the path.
Fd OpenOwnerOnlyFile(const std::filesystem::path& path, const std::string& source);

// Makes `path` a folder of this account that no other may enter (0700)
// when it is missing; one of ours with another mode is given 0700. A
// symbolic link in its place, something that is no folder and a folder of
// another account are a Failure naming `source` and the path.
void MakeOwnerOnlyFolder(const std::filesystem::path& path, const std::string& source);

// Opens the regular file `path` of this account for reading, refusing
// what OpenOwnerOnlyFile refuses, but neither making it nor changing its
// mode: a file of ours that stands where another account may write. A
// missing file gives an empty Fd (errno ENOENT).
Fd OpenOwnFileToRead(const std::filesystem::path& path, const std::string& source);

// Opens `path` as open(2) does with `flags` (and `mode` where it makes
// the file) when another account may have put a file in its place, whose
// owner is therefore not asked: a symbolic link is not followed, nothing
// but a regular file is taken, and one with a second name is refused, as
// that name may be one of our own files hard-linked there. Each is a
// Failure naming `source` and the path. Without O_CREAT a missing file
// gives an empty Fd (errno ENOENT).
Fd OpenPlacedFile(const std::filesystem::path& path, int flags, mode_t mode,
                  const std::string& source);

// Whether `path` is a socket that this account alone may reach, in a
// folder where no other account can put another in its place (this
// account's, or root's and sticky when others may write there); false
// while nothing is at `path`. A symbolic link, anything but a socket, a
// socket of another account or one open to others, and a folder that
// others could change are a Failure naming `source` and the path.
bool OwnerOnlySocketThere(const std::filesystem::path& path, const std::string& source);

// The folder `path` leads to, its symbolic links resolved now, for a link
// of ours to lead to: taken only when no other account can make that path
// lead elsewhere later. Every folder above it must belong to this account
// or the superuser and let no other account write, unless its sticky bit
// keeps others from moving what is ours there (as in /tmp). The folder
// itself may be written by others: what lies in it is theirs to change.
// Anything else is a Failure naming `source` and the folder at fault.
std::filesystem::path ResolveFolderOthersCannotMove(const std::filesystem::path& path,
                                                    const std::string& source);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_OWNER_ONLY_H_
