/*
 * Runs the unsecured channel over one owned stream. Open must run first: Hello and Acknowledge
 * settle the transport limits, then OpenSecureChannel supplies the channel and token ids. Those
 * ids are kept in target_, which also hands out sequence numbers to every chunk sent. One
 * MessageAssembler receives every answer, so sequence checks span the whole channel. A request
 * that fails partway marks the channel broken for good.
 */
#include "platform/opcua/opcua_channel.h"

#include <utility>

#include "platform/base/error.h"
#include "platform/opcua/opcua_services.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

// What the client asks for its channel; it lives only for one fetch.
constexpr std::chrono::milliseconds kChannelLifetime{60000};

}  // namespace

SecureChannel::SecureChannel(std::unique_ptr<Stream> stream, std::string endpoint_url,
                             std::chrono::milliseconds timeout)
    : stream_(std::move(stream)), endpoint_url_(std::move(endpoint_url)), timeout_(timeout) {}

// Reads the fixed transport header first to learn the whole size, then reads the rest into the
// same buffer after it.
std::string SecureChannel::ReceiveChunk(Deadline deadline, ChunkHeader* header) {
  std::string chunk(kChunkHeaderSize, '\0');
  stream_->Receive(chunk.data(), kChunkHeaderSize, deadline);
  *header = DecodeChunkHeader(chunk, kReceiveBufferSize);
  chunk.resize(header->size);
  stream_->Receive(chunk.data() + kChunkHeaderSize, header->size - kChunkHeaderSize, deadline);
  // An Error message ends the exchange with the server's own status.
  if (header->type == MessageType::kError) {
    FailWithServerError(std::string_view(chunk).substr(kChunkHeaderSize), "OpcUa.Receive");
  }
  return chunk;
}

void SecureChannel::Open() {
  // One deadline covers both sending Hello and receiving the Acknowledge.
  const Deadline hello_deadline = DeadlineIn(timeout_);
  TransportLimits client;
  client.receive_buffer_size = kReceiveBufferSize;
  client.send_buffer_size = kReceiveBufferSize;
  client.max_message_size = kMaxMessageSize;
  client.max_chunk_count = kMaxChunkCount;
  stream_->Send(EncodeHello(client, endpoint_url_), hello_deadline);
  ChunkHeader header;
  const std::string ack = ReceiveChunk(hello_deadline, &header);
  if (header.type != MessageType::kAcknowledge) {
    Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Connect",
         "the server answered Hello with " + std::string(MessageTypeName(header.type)));
  }
  target_.server = DecodeAcknowledge(std::string_view(ack).substr(kChunkHeaderSize));
  // Our chunks never need more than our own buffer.
  if (target_.server.receive_buffer_size > kReceiveBufferSize) {
    target_.server.receive_buffer_size = kReceiveBufferSize;
  }

  // The same number serves as the request id in the chunks and as the header's request handle.
  const uint32_t id = NextRequestId();
  const Deadline deadline = DeadlineIn(timeout_);
  RequestHeader request;
  request.request_handle = id;
  request.timeout_hint_ms = static_cast<uint32_t>(timeout_.count());
  Send(MessageType::kOpen, id,
       EncodeOpenSecureChannelRequest(request, static_cast<uint32_t>(kChannelLifetime.count())),
       deadline);
  const SecureChannelToken token =
      DecodeOpenSecureChannelResponse(ReceiveAnswer(MessageType::kOpen, id, deadline), id);
  // Every later chunk must carry these ids, so they go into target_.
  target_.channel_id = token.channel_id;
  target_.token_id = token.token_id;
}

// broken_ is set before sending and cleared only after a whole answer. Any Failure in between
// leaves it set, since leftover chunks would otherwise be read as the next answer.
std::string SecureChannel::Call(uint32_t request_id, std::string_view body) {
  if (broken_) {
    Fail(status::kBadConnectionClosed, "OpcUa.Send", "the channel broke on an earlier request");
  }
  const Deadline deadline = DeadlineIn(timeout_);
  broken_ = true;
  Send(MessageType::kMessage, request_id, body, deadline);
  std::string answer = ReceiveAnswer(MessageType::kMessage, request_id, deadline);
  broken_ = false;
  return answer;
}

// Skips the CloseSecureChannel request when no channel was opened (id 0) or the stream is out of
// step. Waits for no answer.
void SecureChannel::Close() {
  if (!stream_) return;
  try {
    if (target_.channel_id != 0 && !broken_) {
      const uint32_t id = NextRequestId();
      RequestHeader request;
      request.request_handle = id;
      Send(MessageType::kClose, id, EncodeCloseSecureChannelRequest(request), DeadlineIn(timeout_));
    }
  } catch (const Failure&) {
    // The stream is dropped below all the same.
  }
  stream_.reset();
}

// OpenSecureChannel always goes as a single chunk with its own security header; other messages are
// split to the server's buffer.
void SecureChannel::Send(MessageType type, uint32_t request_id, std::string_view body,
                         Deadline deadline) {
  if (!stream_) {
    Fail(status::kBadConnectionClosed, "OpcUa.Send", "the channel is closed");
  }
  if (type == MessageType::kOpen) {
    stream_->Send(EncodeOpenChunk(target_, request_id, body), deadline);
    return;
  }
  for (const std::string& chunk : EncodeChunks(type, target_, request_id, body)) {
    stream_->Send(chunk, deadline);
  }
}

// Expect resets the assembler for this request; chunks are read until the final one completes the
// body.
std::string SecureChannel::ReceiveAnswer(MessageType type, uint32_t request_id, Deadline deadline) {
  assembler_.Expect(type, target_.channel_id, request_id);
  for (;;) {
    ChunkHeader header;
    const std::string chunk = ReceiveChunk(deadline, &header);
    // Handshake messages are valid only before the channel opens.
    if (header.type == MessageType::kAcknowledge || header.type == MessageType::kHello ||
        header.type == MessageType::kReverseHello) {
      Fail(status::kBadTcpMessageTypeInvalid, "OpcUa.Receive",
           "a " + std::string(MessageTypeName(header.type)) + " message on an open channel");
    }
    if (assembler_.Add(DecodeChunk(header, chunk))) return assembler_.TakeBody();
  }
}

}  // namespace velmori::opcua
