/*
 * Checks the type table, including a type given as a negative, sign-extended f_type, and that
 * local temporary paths, whether existing or not, read as local.
 */
#include "platform/files/network_storage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmori {
namespace {

TEST(NetworkStorageTest, TellsNetworkFileSystemsByTheirKernelType) {
  const struct {
    int64_t type;
    bool network;
  } cases[] = {
      {0x6969, true},       // NFS
      {0xFF534D42, true},   // CIFS
      {0xFE534D42, true},   // SMB2
      {0x517B, true},       // SMB
      {-11317950, true},    // CIFS as a signed 32-bit f_type
      {0xEF53, false},      // ext4
      {0x58465342, false},  // XFS
      {0x01021994, false},  // tmpfs
      {0x9123683E, false},  // Btrfs
      {0, false},
  };
  // Types are compared by their low 32 bits, so -11317950, which is 0xFF534D42 minus 2^32, still
  // counts as CIFS.
  for (const auto& c : cases) {
    EXPECT_EQ(IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
  }
}

TEST(NetworkStorageTest, ALocalFileOrAFileStillToBeMadeIsLocal) {
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  EXPECT_FALSE(IsOnNetworkFileSystem(tmp.string()));
  EXPECT_FALSE(IsOnNetworkFileSystem((tmp / "no-such-file.mdb").string()));
  // Neither the path nor its folder exists, so both statfs calls fail and the answer is false.
  EXPECT_FALSE(IsOnNetworkFileSystem("/no/such/folder/x.mdb"));
}

}  // namespace
}  // namespace velmori
