/*
 * Encodes and decodes the framing messages of OPC UA over TCP: the eight-byte chunk header, the
 * client's Hello, the server's Acknowledge and its Error. Each decoder reads through a
 * BinaryReader, and each rejection throws a Failure through Fail with a status code and a
 * description. kTypeNames is the one table that both MessageTypeName and DecodeChunkHeader use, so
 * an entry there is both named and accepted.
 */
#include "platform/opcua/opcua_tcp_message.h"

#include "platform/opcua/opcua_binary.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

// The header's chunk type for messages that are never split (Hello,
// Acknowledge, Error): always 'F'.
constexpr char kFinal = 'F';

struct TypeName {
  MessageType type;
  std::string_view name;
};
// Every name is exactly three bytes long, matching the r.Bytes(3) that DecodeChunkHeader compares
// against.
constexpr TypeName kTypeNames[] = {
    {MessageType::kHello, "HEL"},   {MessageType::kAcknowledge, "ACK"},
    {MessageType::kError, "ERR"},   {MessageType::kReverseHello, "RHE"},
    {MessageType::kMessage, "MSG"}, {MessageType::kOpen, "OPN"},
    {MessageType::kClose, "CLO"},
};

// Keeps printable ASCII and writes any other byte as \x and two lower-case hex digits, so byte
// 0x1B shows as \x1b. This lets bytes sent by the server go into a failure's description without
// raw control characters.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string_view MessageTypeName(MessageType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "?";
}

ChunkHeader DecodeChunkHeader(std::string_view header, uint32_t max_size) {
  BinaryReader r(header, "chunk header");
  const std::string_view name = r.Bytes(3);
  ChunkHeader h;
  bool known = false;
  // The loop does not stop at the first match. The names are distinct, so at most one entry sets
  // h.type.
  for (const TypeName& t : kTypeNames) {
    if (t.name == name) {
      h.type = t.type;
      known = true;
    }
  }
  if (!known) {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
         "a message of unknown type \"" + Printable(name) + "\"");
  }
  h.chunk_type = static_cast<char>(r.Byte());
  if (h.chunk_type != 'F' && h.chunk_type != 'C' && h.chunk_type != 'A') {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
         std::string(name) + " chunk of unknown kind \"" +
             Printable(std::string_view(&h.chunk_type, 1)) + "\"");
  }
  h.size = r.UInt32();
  // A size below 8 cannot hold the header itself. A size of exactly 8 is allowed and means a chunk
  // with an empty body.
  if (h.size < kChunkHeaderSize) {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
         std::string(name) + " chunk of " + std::to_string(h.size) +
             " bytes, shorter than its header");
  }
  if (h.size > max_size) {
    Fail(status::kBadTcpMessageTooLarge, "OpcUa.Receive",
         std::string(name) + " chunk of " + std::to_string(h.size) + " bytes, more than the " +
             std::to_string(max_size) + " this client takes");
  }
  return h;
}

std::string EncodeHello(const TransportLimits& client, std::string_view endpoint_url) {
  if (endpoint_url.size() > kMaxEndpointUrlLength) {
    Fail(status::kBadTcpEndpointUrlInvalid, "OpcUa.Connect",
         "the endpoint URL is longer than " + std::to_string(kMaxEndpointUrlLength) + " bytes");
  }
  BinaryWriter w;
  w.Raw("HEL");
  w.Byte(kFinal);
  // The total length is known only after the URL is written, so this field is filled in later by
  // PatchUInt32 at offset 4, just past the three letters and the chunk type.
  w.UInt32(0);  // the size, set below
  w.UInt32(client.protocol_version);
  w.UInt32(client.receive_buffer_size);
  w.UInt32(client.send_buffer_size);
  w.UInt32(client.max_message_size);
  w.UInt32(client.max_chunk_count);
  w.String(endpoint_url);
  // The size counts the whole message, header included. With a 20-byte URL: 8 bytes of header, 20
  // of limits, then the string's 4-byte length and 20 bytes, giving 52.
  w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
  return w.Take();
}

TransportLimits DecodeAcknowledge(std::string_view body) {
  BinaryReader r(body, "Acknowledge");
  TransportLimits server;
  server.protocol_version = r.UInt32();
  server.receive_buffer_size = r.UInt32();
  server.send_buffer_size = r.UInt32();
  server.max_message_size = r.UInt32();
  server.max_chunk_count = r.UInt32();
  // Only the two buffer sizes are checked. The message size and chunk count are taken as sent,
  // where 0 means no limit.
  if (server.receive_buffer_size < kMinBufferSize || server.send_buffer_size < kMinBufferSize) {
    r.Malformed("buffers of " + std::to_string(server.receive_buffer_size) + " and " +
                std::to_string(server.send_buffer_size) + " bytes, fewer than " +
                std::to_string(kMinBufferSize));
  }
  return server;
}

void FailWithServerError(std::string_view body, const std::string& source) {
  BinaryReader r(body, "Error");
  const StatusCode code = r.UInt32();
  const std::string reason(r.StringView());
  // A server that says "Good" here still ends the conversation.
  Fail(IsBad(code) ? code : status::kBadCommunicationError, source,
       "the server ended the connection: " + StatusText(code) +
           (reason.empty() ? "" : " \"" + Printable(reason) + "\""));
}

}  // namespace velmori::opcua
