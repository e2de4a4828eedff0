#include "platform/files/network_storage.h"

#include <sys/vfs.h>

#include <filesystem>

namespace velmori {

bool IsNetworkFileSystemType(int64_t type) {
  // The kernel's magic numbers (linux/magic.h and the file systems' own).
  static constexpr int64_t kNetworkTypes[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x5346414F,  // AFS (OpenAFS)
      0x6B414653,  // AFS (kernel)
      0x00C36400,  // Ceph
      0x73757245,  // Coda
      0x564C,      // NCP
      0x01021997,  // 9P
      0x47504653,  // GPFS
      0x0BD00BD0,  // Lustre
  };
  for (const int64_t t : kNetworkTypes) {
    if (static_cast<uint32_t>(type) == static_cast<uint32_t>(t)) return true;
  }
  return false;
}

bool IsOnNetworkFileSystem(const std::string& path) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
  }
  return IsNetworkFileSystemType(static_cast<int64_t>(info.f_type));
}

}  // namespace velmori
