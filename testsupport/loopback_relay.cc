/*
 * Gives a loopback relay its ends: a listener on a port the kernel picks, a pipe whose read end
 * wakes the relay's poll loop, a new connection to the target for each client, and client sockets
 * held open without an answer. On destruction the held clients, the listener and both pipe ends
 * are closed.
 */
#include "testsupport/loopback_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace velmori::test {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

LoopbackRelay::LoopbackRelay(int target_port, const std::string& what) : target_port_(target_port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = LoopbackAddress(0);
  socklen_t len = sizeof a;
  // Binding port 0 lets the kernel choose a free port, which getsockname reads back below.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      listen(listener_, 64) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error(what + " cannot listen");
  }
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LoopbackRelay::~LoopbackRelay() {
  for (const int fd : hanging_) close(fd);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string LoopbackRelay::Through(const std::string& uri) const {
  const std::string from = ":" + std::to_string(target_port_) + "/";
  const size_t at = uri.find(from);
  if (at == std::string::npos) throw std::runtime_error("no port in " + uri);
  return uri.substr(0, at) + ":" + std::to_string(port_) + "/" + uri.substr(at + from.size());
}

void LoopbackRelay::Wake() {
  const char byte = 0;
  if (write(wake_[1], &byte, 1) != 1) {
  }
}

int LoopbackRelay::TakeClient() { return accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }

int LoopbackRelay::ConnectTarget() {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return -1;
  const sockaddr_in target = LoopbackAddress(target_port_);
  if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    close(server);
    return -1;
  }
  return server;
}

}  // namespace velmori::test
