#ifndef VELMORI_PLATFORM_FILES_CHECKED_FOLDER_H_
#define VELMORI_PLATFORM_FILES_CHECKED_FOLDER_H_

// A folder of another account that the superuser acts for, looked at once:
// opened one name at a time from "/", no symbolic link followed, and
// everything asked of it afterwards (its owner, its files, its links) is
// asked through that one open folder. Another account can then neither
// swap the folder between two looks nor make a look land elsewhere.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/fd.h"

namespace velmori {

struct CheckedFolder {
  Fd fd;
  struct stat st;  // the open folder's, owner and group included
};

// Opens the folder at the absolute `path` (taken lexically: "." and ".."
// resolved on the name) from "/" down, following no symbolic link on the
// way. Taken only when no account but its owner and the superuser could
// change what the path leads to: every folder above belongs to the
// superuser or to the folder's owner and lets no other account write,
// unless its sticky bit keeps others from moving what lies in it; the
// folder itself lets no other account write. Anything else is a Failure
// naming `source` and the folder at fault, with why. `after_open`, when
// given, is told each folder opened on the way (a test's hook: another
// account's moves between the steps).
CheckedFolder OpenFolderOthersCannotMove(
    const std::filesystem::path& path, const std::string& source,
    const std::function<void(const std::filesystem::path& opened)>& after_open = {});

// The text of the symbolic link `name` in the open folder, or nothing when
// `name` is missing or is no symbolic link. Anything else that stops the
// look is a Failure naming `source` and `shown` (the link's path).
std::optional<std::string> ReadLinkIn(const Fd& folder, const std::string& name,
                                      const std::string& shown, const std::string& source);

// The whole of the regular file `name` in the open folder into *out,
// following no symbolic link in its place: 0, or the errno (ELOOP for a
// link, EINVAL for anything but a regular file, EFBIG past `max_bytes`).
int ReadFileIn(const Fd& folder, const std::string& name, size_t max_bytes, std::string* out);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_CHECKED_FOLDER_H_
