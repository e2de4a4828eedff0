#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_TCP_STREAM_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_TCP_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/opcua/opcua_stream.h"

namespace velmori::opcua {

class TcpStream : public Stream {
 public:
  // Connects to `host` (a name or an address) on `port`, trying each
  // address the name has until one answers or the deadline passes. The
  // name is looked up by the system's resolver, which keeps its own
  // time-outs; the connecting itself never waits past the deadline.
  // Failures: BadConnectionRejected (nobody listens, no such host),
  // BadTimeout.
  static std::unique_ptr<TcpStream> Connect(const std::string& host, uint16_t port,
                                            Deadline deadline);
  ~TcpStream() override;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  void Send(std::string_view bytes, Deadline deadline) override;
  void Receive(char* out, size_t n, Deadline deadline) override;

 private:
  TcpStream(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {}

  int fd_;
  std::string peer_;  // "host:port", for failures
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_TCP_STREAM_H_
