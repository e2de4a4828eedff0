/*
 * Opens a non-blocking TCP connection and moves bytes over it under deadlines. Connect resolves
 * the host, tries its addresses in order through ConnectOne, and wraps the first connected
 * descriptor in a TcpStream. Send and Receive loop on non-blocking calls; whenever the socket is
 * not ready they wait through WaitReady, so the waiting stops at the deadline they are given. Each
 * failure is thrown as a Failure with an OPC UA status and the peer's host:port.
 */
#include "platform/opcua/opcua_tcp_stream.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/poll_wait.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

// Owns the getaddrinfo result so it is freed on every path out of Connect, including the throws
// from Fail. Copying is deleted because a copy would free the same list twice.
class AddressList {
 public:
  explicit AddressList(addrinfo* list) : list_(list) {}
  ~AddressList() {
    if (list_) freeaddrinfo(list_);
  }
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  addrinfo* get() const { return list_; }

 private:
  addrinfo* list_;
};

// One attempt at one address: the connected descriptor, or -1 with
// *error set (ETIMEDOUT when the deadline passed).
int ConnectOne(const addrinfo& a, Deadline deadline, int* error) {
  // Non-blocking, so connect returns at once and the wait for it can be bounded by the deadline.
  // SOCK_CLOEXEC keeps the descriptor out of programs this process executes.
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      *error = errno;
      close(fd);
      return -1;
    }
    // With EINPROGRESS the connection goes on in the background. The socket turns writable once
    // the attempt has ended, whether it succeeded or failed.
    if (!WaitReady(fd, POLLOUT, deadline)) {
      *error = ETIMEDOUT;
      close(fd);
      return -1;
    }
    int so_error = 0;
    socklen_t length = sizeof so_error;
    // SO_ERROR tells how the attempt ended: 0 when connected, otherwise the errno it failed with,
    // such as ECONNREFUSED.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length);
    if (so_error != 0) {
      *error = so_error;
      close(fd);
      return -1;
    }
  }
  // Requests are small and each waits for its answer: send at once.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

std::unique_ptr<TcpStream> TcpStream::Connect(const std::string& host, uint16_t port,
                                              Deadline deadline) {
  // IPv6 literals contain colons, so they are bracketed. Host ::1 with port 4840 gives [::1]:4840,
  // while a name or IPv4 address stays bare.
  const std::string peer =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always passed as decimal digits, so the resolver needs no service lookup.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // The list is wrapped before rc is checked, so it is released on both the failure and the
  // success path.
  AddressList list(found);
  if (rc != 0) {
    Fail(status::kBadConnectionRejected, "OpcUa.Connect",
         "cannot find the host " + peer + ": " + gai_strerror(rc));
  }
  int error = 0;
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    const int fd = ConnectOne(*a, deadline, &error);
    if (fd >= 0) return std::unique_ptr<TcpStream>(new TcpStream(fd, peer));
    // All addresses share one deadline. Once it has passed, the later addresses would have no time
    // left, so the search ends.
    if (error == ETIMEDOUT) break;
  }
  if (error == ETIMEDOUT) {
    Fail(status::kBadTimeout, "OpcUa.Connect", "no connection to " + peer + " in time");
  }
  // When every address is refused, error holds the errno of the last address tried, and that one
  // goes into the description.
  Fail(status::kBadConnectionRejected, "OpcUa.Connect",
       "cannot connect to " + peer + ": " + std::strerror(error));
}

TcpStream::~TcpStream() { close(fd_); }

void TcpStream::Send(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    // MSG_DONTWAIT keeps the call from blocking, so only WaitReady waits, and it stops at the
    // deadline.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN and EWOULDBLOCK only mean the send buffer is full. They fall through to the wait
    // below, and the loop then retries with the bytes still unsent.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno == EPIPE || errno == ECONNRESET ? status::kBadConnectionClosed
                                                 : status::kBadCommunicationError,
           "OpcUa.Send", "cannot send to " + peer_ + ": " + std::strerror(errno));
    }
    if (!WaitReady(fd_, POLLOUT, deadline)) {
      Fail(status::kBadTimeout, "OpcUa.Send", peer_ + " took nothing more in time");
    }
  }
}

void TcpStream::Receive(char* out, size_t n, Deadline deadline) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = recv(fd_, out + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    // A return of 0 means the peer shut down its side of the connection, so the bytes still
    // missing can never arrive.
    if (r == 0) {
      Fail(status::kBadConnectionClosed, "OpcUa.Receive", peer_ + " closed the connection");
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno == ECONNRESET ? status::kBadConnectionClosed : status::kBadCommunicationError,
           "OpcUa.Receive", "cannot receive from " + peer_ + ": " + std::strerror(errno));
    }
    if (!WaitReady(fd_, POLLIN, deadline)) {
      Fail(status::kBadTimeout, "OpcUa.Receive", peer_ + " did not answer in time");
    }
  }
}

}  // namespace velmori::opcua
