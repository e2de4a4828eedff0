/*
 * Builds a Unix socket address that reaches `name` through the folder descriptor's /proc link,
 * keeping the path short however deep the folder lies.
 */
#include "platform/ipc/local_socket.h"

#include <sys/socket.h>

#include <cstring>

namespace velmori {

sockaddr_un LocalSocketAddress(int folder_fd, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + name;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace velmori
