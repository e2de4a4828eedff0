#ifndef VELMORI_PLATFORM_FILES_NETWORK_STORAGE_H_
#define VELMORI_PLATFORM_FILES_NETWORK_STORAGE_H_

// Whether a file lies on a network file system (NFS, SMB/CIFS and their
// kin). The database engine's write-ahead log works only among the
// processes of one host, so a database there is safe for one PC at a time
// and can be corrupted by two; the programs say so when they open one.

#include <cstdint>
#include <string>

namespace velmori {

// True for the file-system types (statfs f_type) that are served over a
// network.
bool IsNetworkFileSystemType(int64_t type);

// True when `path` (or, for a file still to be made, its folder) lies on
// such a file system; false when that cannot be told.
bool IsOnNetworkFileSystem(const std::string& path);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_NETWORK_STORAGE_H_
