#ifndef VELMORI_PLATFORM_IPC_LOCAL_SOCKET_H_
#define VELMORI_PLATFORM_IPC_LOCAL_SOCKET_H_

// Unix-domain sockets that programs of one installation leave for one
// another in a folder of the run folder.

#include <sys/un.h>

#include <string>

namespace velmori {

// The address of the socket file `name` in the folder open as `folder_fd`
// (an O_PATH descriptor will do). A socket's path must fit in sun_path
// (108 bytes) and the run folder may lie deeper than that, so the address
// names the file through the descriptor: "/proc/self/fd/<n>/<name>" stays
// short wherever the installation lies. `name` is at most 80 bytes.
sockaddr_un LocalSocketAddress(int folder_fd, const std::string& name);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_IPC_LOCAL_SOCKET_H_
