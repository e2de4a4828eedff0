#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_CHANNEL_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_CHANNEL_H_

// A secure channel without message security over one stream: Hello and
// Acknowledge, OpenSecureChannel, then requests each awaited with its own
// deadline, and CloseSecureChannel.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/opcua/opcua_chunk.h"
#include "platform/opcua/opcua_stream.h"
#include "platform/opcua/opcua_tcp_message.h"

namespace velmori::opcua {

// What this client takes: chunks of up to 64 KiB, answers of up to 4 MiB
// in up to 1024 chunks.
inline constexpr uint32_t kReceiveBufferSize = 65536;
inline constexpr uint32_t kMaxMessageSize = 4 << 20;
inline constexpr uint32_t kMaxChunkCount = 1024;

class SecureChannel {
 public:
  // Every wait (Hello, each request) ends after `timeout`.
  SecureChannel(std::unique_ptr<Stream> stream, std::string endpoint_url,
                std::chrono::milliseconds timeout);

  // Hello, Acknowledge and OpenSecureChannel.
  void Open();
  // A number for the next request; it is both its request id and the
  // handle of its header.
  uint32_t NextRequestId() { return next_request_id_++; }
  // Sends a request body and returns the body of its answer. After a
  // failure the channel is broken: what the server sends next can no
  // longer be told apart, so it takes no further request.
  std::string Call(uint32_t request_id, std::string_view body);
  bool broken() const { return broken_; }
  // Sends CloseSecureChannel, which has no answer, and drops the stream.
  // Never fails: the server drops a channel that is gone as well.
  void Close();

 private:
  void Send(MessageType type, uint32_t request_id, std::string_view body, Deadline deadline);
  // The next chunk, whole; an Error message is a Failure.
  std::string ReceiveChunk(Deadline deadline, ChunkHeader* header);
  std::string ReceiveAnswer(MessageType type, uint32_t request_id, Deadline deadline);

  std::unique_ptr<Stream> stream_;
  std::string endpoint_url_;
  std::chrono::milliseconds timeout_;
  ChunkTarget target_;
  MessageAssembler assembler_{kMaxMessageSize, kMaxChunkCount};
  uint32_t next_request_id_ = 1;
  bool broken_ = false;
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_CHANNEL_H_
