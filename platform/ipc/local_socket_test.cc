/*
 * Checks that an address from LocalSocketAddress reaches a socket in a folder whose path is longer
 * than sun_path. A datagram socket binds through the address, its file appears under its own name
 * in that folder, and a datagram sent to the same address arrives intact.
 */
#include "platform/ipc/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/files/fd.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

TEST(LocalSocketTest, ReachesASocketInAFolderDeeperThanAnAddressHolds) {
  test::TempFolder temp("velmori-local-socket");
  std::filesystem::path deep = temp.folder();
  // Eight 30-byte components, with their separators, add over 240 bytes, so the path exceeds
  // sun_path's 108 bytes, as the next assertion confirms.
  for (int i = 0; i < 8; ++i) deep /= std::string(30, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.string().size(), sizeof(sockaddr_un::sun_path));

  Fd folder = Fd::Open(deep, O_PATH | O_DIRECTORY);
  ASSERT_TRUE(folder.valid());
  const std::string name(80, 'n');
  const sockaddr_un address = LocalSocketAddress(folder.get(), name);
  EXPECT_EQ(address.sun_family, AF_UNIX);

  Fd server(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  Fd client(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // The file lies in the folder itself, under its own name.
  EXPECT_TRUE(std::filesystem::is_socket(deep / name));
  ASSERT_EQ(sendto(client.get(), "hello", 5, 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof(address)),
            5);
  char buffer[16];
  ASSERT_EQ(recv(server.get(), buffer, sizeof(buffer), 0), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

}  // namespace
}  // namespace velmori
