/*
 * Builds and takes apart the chunks of a channel without message security. Encoding starts a chunk
 * with a zero size, appends the security header, sequence number, request id and body, then
 * patches the size in. Each chunk draws the next number from ChunkTarget, which wraps near the top
 * of the 32-bit range. Decoding returns views into the received chunk. MessageAssembler checks
 * each chunk's type, channel, sequence and request, and appends its body until the final chunk
 * arrives.
 */
#include "platform/opcua/opcua_chunk.h"

#include <algorithm>

#include "platform/base/quoted_text.h"
#include "platform/opcua/opcua_binary.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

// Transport header, channel id, token id, sequence number, request id.
constexpr size_t kSymmetricOverhead = kChunkHeaderSize + 4 + 4 + 4 + 4;
// Sequence numbers wrap only after this one, and then start again below
// 1024.
constexpr uint32_t kLastBeforeWrap = 0xFFFFFFFFu - 1024;

// Writes a zero size at offset 4; the caller patches it once the chunk is complete.
void BeginChunk(BinaryWriter& w, std::string_view type, char chunk_type, uint32_t channel_id) {
  w.Raw(type);
  w.Byte(static_cast<uint8_t>(chunk_type));
  w.UInt32(0);  // the size, set when the chunk is whole
  w.UInt32(channel_id);
}

// Returns the current number and advances the target. Once the number reaches kLastBeforeWrap, the
// next one is 1, which CheckSequence accepts as a wrap.
uint32_t NextSequenceNumber(ChunkTarget& target) {
  const uint32_t n = target.next_sequence_number;
  target.next_sequence_number = n >= kLastBeforeWrap ? 1 : n + 1;
  return n;
}

}  // namespace

// Uses the asymmetric header (policy URI and two certificate fields) in place of a token id, and
// draws a sequence number like any chunk.
std::string EncodeOpenChunk(ChunkTarget& target, uint32_t request_id, std::string_view body) {
  BinaryWriter w;
  BeginChunk(w, "OPN", 'F', target.channel_id);
  w.String(kSecurityPolicyNone);
  w.NullString();  // no certificate of ours
  w.NullString();  // nor a thumbprint of the server's
  w.UInt32(NextSequenceNumber(target));
  w.UInt32(request_id);
  w.Raw(body);
  if (w.size() > target.server.receive_buffer_size) {
    Fail(status::kBadTcpMessageTooLarge, "OpcUa.Send",
         "an OpenSecureChannel request of " + std::to_string(w.size()) +
             " bytes, more than the server's buffer of " +
             std::to_string(target.server.receive_buffer_size));
  }
  w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
  return w.Take();
}

std::vector<std::string> EncodeChunks(MessageType type, ChunkTarget& target, uint32_t request_id,
                                      std::string_view body) {
  const uint32_t buffer = target.server.receive_buffer_size;
  const size_t per_chunk = buffer - kSymmetricOverhead;  // buffer >= kMinBufferSize
  // Rounds up to whole chunks, with at least one so an empty body still gets a final chunk. A body
  // of 2 * per_chunk + 1 bytes gives 3 chunks: C, C, F.
  const size_t count = std::max<size_t>(1, (body.size() + per_chunk - 1) / per_chunk);
  const TransportLimits& s = target.server;
  // A zero limit from the server means no limit. This check runs before the loop, so a refused
  // body draws no sequence numbers.
  if ((s.max_message_size != 0 && body.size() > s.max_message_size) ||
      (s.max_chunk_count != 0 && count > s.max_chunk_count)) {
    Fail(status::kBadTcpMessageTooLarge, "OpcUa.Send",
         "a request of " + std::to_string(body.size()) + " bytes in " + std::to_string(count) +
             " chunks, more than the server takes (" + std::to_string(s.max_message_size) +
             " bytes, " + std::to_string(s.max_chunk_count) + " chunks)");
  }
  std::vector<std::string> chunks;
  for (size_t i = 0; i < count; ++i) {
    BinaryWriter w;
    BeginChunk(w, MessageTypeName(type), i + 1 == count ? 'F' : 'C', target.channel_id);
    w.UInt32(target.token_id);
    w.UInt32(NextSequenceNumber(target));
    w.UInt32(request_id);
    // substr shortens the last piece to what is left of the body.
    w.Raw(body.substr(i * per_chunk, per_chunk));
    w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
    chunks.push_back(w.Take());
  }
  return chunks;
}

Chunk DecodeChunk(const ChunkHeader& header, std::string_view chunk) {
  BinaryReader r(chunk, std::string(MessageTypeName(header.type)) + " chunk");
  r.Skip(kChunkHeaderSize);
  Chunk c;
  c.type = header.type;
  c.chunk_type = header.chunk_type;
  c.channel_id = r.UInt32();
  // Only the OpenSecureChannel answer carries the policy and certificates; every other chunk
  // carries the token id.
  if (header.type == MessageType::kOpen) {
    const std::string_view policy = r.StringView();
    if (policy != kSecurityPolicyNone) {
      Fail(status::kBadSecureChannelIdInvalid, "OpcUa.OpenSecureChannel",
           "the server answered with security policy " + QuotedText(policy) + ", not None");
    }
    r.StringView();  // the server's certificate, which None does not use
    r.StringView();  // the thumbprint of ours
  } else {
    c.token_id = r.UInt32();
  }
  c.sequence_number = r.UInt32();
  c.request_id = r.UInt32();
  c.body = r.rest();
  return c;
}

// Resets only this message's state; the sequence state carries over, so numbering must continue
// across answers.
void MessageAssembler::Expect(MessageType type, uint32_t channel_id, uint32_t request_id) {
  type_ = type;
  channel_id_ = channel_id;
  request_id_ = request_id;
  chunks_ = 0;
  body_.clear();
}

// The first chunk ever seen may carry any number. After that, each must be one more than the last,
// or below 1024 once the last reached kLastBeforeWrap.
void MessageAssembler::CheckSequence(uint32_t number) {
  if (have_sequence_) {
    const bool next =
        number == last_sequence_ + 1 || (last_sequence_ >= kLastBeforeWrap && number < 1024);
    if (!next) {
      Fail(
          status::kBadSequenceNumberInvalid, "OpcUa.Receive",
          "sequence number " + std::to_string(number) + " after " + std::to_string(last_sequence_));
    }
  }
  have_sequence_ = true;
  last_sequence_ = number;
}

// The checks run in a fixed order: type, channel, sequence, request, abort, then size. The
// sequence is recorded even for a chunk that then fails on its request id.
bool MessageAssembler::Add(const Chunk& chunk) {
  const std::string where = std::string(MessageTypeName(chunk.type)) + " chunk";
  if (chunk.type != type_) {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
         "a " + where + " while waiting for " + std::string(MessageTypeName(type_)));
  }
  // The server chooses the channel's id in its answer to OpenSecureChannel.
  if (chunk.type != MessageType::kOpen && chunk.channel_id != channel_id_) {
    Fail(status::kBadSecureChannelIdInvalid, "OpcUa.Receive",
         "a " + where + " of channel " + std::to_string(chunk.channel_id) + ", not " +
             std::to_string(channel_id_));
  }
  CheckSequence(chunk.sequence_number);
  if (chunk.request_id != request_id_) {
    Fail(status::kBadUnknownResponse, "OpcUa.Receive",
         "a " + where + " for request " + std::to_string(chunk.request_id) +
             " while waiting for request " + std::to_string(request_id_));
  }
  // An aborted chunk carries the sender's status in place of the rest of the body.
  if (chunk.chunk_type == 'A') FailWithServerError(chunk.body, "OpcUa.Receive");
  if (chunk.type == MessageType::kOpen && chunk.chunk_type != 'F') {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
         "an OpenSecureChannel answer split into chunks");
  }
  ++chunks_;
  // Compares against the space left instead of adding, so the sum cannot overflow. With body_ at
  // max - 10 bytes, an 11-byte chunk is refused.
  if (chunk.body.size() > max_message_size_ - std::min(body_.size(), max_message_size_) ||
      (max_chunk_count_ != 0 && chunks_ > max_chunk_count_)) {
    Fail(status::kBadTcpMessageTooLarge, "OpcUa.Receive",
         "an answer of more than " + std::to_string(max_message_size_) + " bytes or " +
             std::to_string(max_chunk_count_) + " chunks");
  }
  body_.append(chunk.body);
  // Only an 'F' chunk completes the body; a 'C' chunk asks for more.
  return chunk.chunk_type == 'F';
}

}  // namespace velmori::opcua
