#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_TCP_MESSAGE_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_TCP_MESSAGE_H_

// The framing of OPC UA over TCP: every message chunk starts with a
// header of three letters for its type, one for its place in the message
// ('F' final, 'C' continued, 'A' aborted) and its size in bytes, header
// included. Before anything else the client says Hello, with what it can
// take and the server's URL, and the server Acknowledges with what it can
// take; either side may send an Error instead and close.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmori::opcua {

enum class MessageType { kHello, kAcknowledge, kError, kReverseHello, kMessage, kOpen, kClose };

inline constexpr size_t kChunkHeaderSize = 8;
// The smallest buffer either side may announce.
inline constexpr uint32_t kMinBufferSize = 8192;
// The longest endpoint URL a Hello may carry.
inline constexpr size_t kMaxEndpointUrlLength = 4096;

struct ChunkHeader {
  MessageType type = MessageType::kMessage;
  char chunk_type = 'F';
  uint32_t size = 0;
};

// What one side of a connection can take. For the sizes, 0 means no
// limit.
struct TransportLimits {
  uint32_t protocol_version = 0;
  uint32_t receive_buffer_size = 0;
  uint32_t send_buffer_size = 0;
  uint32_t max_message_size = 0;
  uint32_t max_chunk_count = 0;
};

// The header of a chunk: an unknown type, a chunk type other than 'F',
// 'C' and 'A', or a size below the header's own or above `max_size` is a
// Failure.
ChunkHeader DecodeChunkHeader(std::string_view header, uint32_t max_size);

// A whole Hello message.
std::string EncodeHello(const TransportLimits& client, std::string_view endpoint_url);
// The server's limits from the body of an Acknowledge (what follows the
// header). Buffers below kMinBufferSize are malformed.
TransportLimits DecodeAcknowledge(std::string_view body);
// An Error message's body, or an aborted chunk's: a status code and a
// reason. Throws a Failure with the server's status code.
[[noreturn]] void FailWithServerError(std::string_view body, const std::string& source);

// The three letters of a type.
std::string_view MessageTypeName(MessageType type);

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_TCP_MESSAGE_H_
