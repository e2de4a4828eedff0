#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_STREAM_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_STREAM_H_

// The byte stream a client talks over: a TCP connection
// (opcua_tcp_stream.h), or bytes given in advance for the fuzzer and the
// tests. Every wait has a deadline.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace velmori::opcua {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline DeadlineIn(std::chrono::milliseconds timeout) { return Clock::now() + timeout; }

class Stream {
 public:
  virtual ~Stream() = default;
  // Sends all of `bytes`, or throws a Failure (BadTimeout when the
  // deadline passes first, BadConnectionClosed, BadCommunicationError).
  virtual void Send(std::string_view bytes, Deadline deadline) = 0;
  // Fills `out` with exactly `n` bytes, or throws as Send does.
  virtual void Receive(char* out, size_t n, Deadline deadline) = 0;
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_STREAM_H_
