#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_CHUNK_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_CHUNK_H_

// Chunks of a secure channel without message security (SecurityPolicy
// None): no signature, no padding, no encryption. After the transport
// header each chunk names its channel, then a security header (for
// OpenSecureChannel the policy URI and certificates, otherwise the
// channel's token), then a sequence number and the request it belongs to,
// then a part of the message body. A long message is sent in several
// chunks, each 'C' but the last 'F'; a sender that gives up sends 'A'
// with a status code instead of the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opcua/opcua_tcp_message.h"

namespace velmori::opcua {

inline constexpr std::string_view kSecurityPolicyNone =
    "http://opcfoundation.org/UA/SecurityPolicy#None";

struct Chunk {
  MessageType type = MessageType::kMessage;  // kOpen, kMessage or kClose
  char chunk_type = 'F';
  uint32_t channel_id = 0;
  uint32_t token_id = 0;  // not in an OpenSecureChannel chunk
  uint32_t sequence_number = 0;
  uint32_t request_id = 0;
  std::string_view body;
};

// Where the next chunk goes: the channel, its token, the next sequence
// number (advanced for every chunk made) and what the server takes.
struct ChunkTarget {
  uint32_t channel_id = 0;
  uint32_t token_id = 0;
  uint32_t next_sequence_number = 1;
  TransportLimits server;
};

// An OpenSecureChannel request as one final chunk.
std::string EncodeOpenChunk(ChunkTarget& target, uint32_t request_id, std::string_view body);
// A MSG or CLO message in as many chunks as the server's receive buffer
// needs. A body beyond the server's message size or chunk count is a
// Failure, sent as nothing.
std::vector<std::string> EncodeChunks(MessageType type, ChunkTarget& target, uint32_t request_id,
                                      std::string_view body);

// A whole chunk as received (header included) taken apart; the body is a
// view into `chunk`. An OpenSecureChannel chunk must use SecurityPolicy
// None.
Chunk DecodeChunk(const ChunkHeader& header, std::string_view chunk);

// Joins the chunks of one response. Sequence numbers must follow one
// another over the whole channel; every chunk must belong to the channel
// and the request awaited. A message above `max_message_size` bytes or
// `max_chunk_count` chunks is refused as it grows.
class MessageAssembler {
 public:
  MessageAssembler(size_t max_message_size, size_t max_chunk_count)
      : max_message_size_(max_message_size), max_chunk_count_(max_chunk_count) {}

  // Starts on the response to `request_id` of `type` on `channel_id`.
  void Expect(MessageType type, uint32_t channel_id, uint32_t request_id);
  // Adds a chunk; true when it was the final one and body() is whole. An
  // aborted chunk is a Failure with the sender's status code.
  bool Add(const Chunk& chunk);
  std::string TakeBody() { return std::move(body_); }

 private:
  void CheckSequence(uint32_t number);

  size_t max_message_size_;
  size_t max_chunk_count_;
  MessageType type_ = MessageType::kMessage;
  uint32_t channel_id_ = 0;
  uint32_t request_id_ = 0;
  size_t chunks_ = 0;
  std::string body_;
  bool have_sequence_ = false;
  uint32_t last_sequence_ = 0;
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_CHUNK_H_
