/*
 * Tests the OPC UA TCP framing: header checks, the Hello and Acknowledge exchange, server error
 * messages, splitting a request body into chunks and joining answer chunks into one message. The
 * helpers build raw bytes with BinaryWriter, so a case can bend a single field. Decode takes the
 * same two steps as a reader of the wire: DecodeChunkHeader on the first 8 bytes, then DecodeChunk
 * on the whole chunk. In the table tests each input is paired with the status it must fail with,
 * or Good, and ExpectStatus turns that into the matching expectation.
 */
#include "platform/opcua/opcua_chunk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/opcua/opcua_binary.h"
#include "platform/opcua/opcua_status.h"
#include "platform/opcua/opcua_tcp_message.h"
#include "testsupport/expect_failure.h"

namespace velmori::opcua {
namespace {

// Expects `fn` to fail with `code`, or not to fail at all for Good.
void ExpectStatus(StatusCode code, const std::function<void()>& fn) {
  // Good means no failure at all, so the call must simply return.
  if (code == status::kGood) {
    EXPECT_NO_THROW(fn());
  } else {
    test::ExpectFailure(FailureNumber(code), fn);
  }
}

// Only the 8-byte header (three type letters, the kind byte, then the size) with no body behind
// it, so a case can state any size it likes.
std::string Header(std::string_view type, char chunk_type, uint32_t size) {
  BinaryWriter w;
  w.Raw(type);
  w.Byte(static_cast<uint8_t>(chunk_type));
  w.UInt32(size);
  return w.Take();
}

// A chunk as the server sends it on an open channel.
std::string ServerChunk(char chunk_type, uint32_t channel, uint32_t sequence, uint32_t request,
                        std::string_view body, std::string_view type = "MSG") {
  BinaryWriter w;
  w.Raw(type);
  w.Byte(static_cast<uint8_t>(chunk_type));
  // Placeholder for the size, patched once the whole chunk has been written.
  w.UInt32(0);
  w.UInt32(channel);
  w.UInt32(7);  // token
  w.UInt32(sequence);
  w.UInt32(request);
  w.Raw(body);
  // Offset 4 lies just past the type letters and the kind byte. The size counts the whole chunk,
  // for example body "abc": 8 header + 16 of channel, token, sequence and request + 3 = 27.
  w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
  return w.Take();
}

Chunk Decode(const std::string& bytes) {
  // 65536 is the buffer limit that the header's size is checked against.
  return DecodeChunk(DecodeChunkHeader(std::string_view(bytes).substr(0, 8), 65536), bytes);
}

TEST(ChunkHeaderTest, TypeKindAndSizeAreChecked) {
  // Sizes 7 and 65537 sit just outside the accepted range: below the 8-byte header is an invalid
  // type, above the 65536 limit is too large. An aborted chunk of exactly 8 bytes passes.
  const struct {
    const char* name;
    std::string header;
    StatusCode status;
  } cases[] = {
      {"a message", Header("MSG", 'F', 100), status::kGood},
      {"an aborted chunk", Header("MSG", 'A', 8), status::kGood},
      {"an acknowledge", Header("ACK", 'F', 28), status::kGood},
      {"an unknown type", Header("HTT", 'P', 100), status::kBadTcpMessageTypeInvalid},
      {"an unknown kind", Header("MSG", 'X', 100), status::kBadTcpMessageTypeInvalid},
      {"shorter than the header", Header("MSG", 'F', 7), status::kBadTcpMessageTypeInvalid},
      {"larger than the buffer", Header("MSG", 'F', 65537), status::kBadTcpMessageTooLarge},
      {"4 GiB", Header("MSG", 'F', 0xFFFFFFFF), status::kBadTcpMessageTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectStatus(c.status, [&] { DecodeChunkHeader(c.header, 65536); });
  }
}

TEST(HelloTest, HelloAndAcknowledge) {
  TransportLimits ours;
  ours.receive_buffer_size = 65536;
  ours.send_buffer_size = 65536;
  ours.max_message_size = 1 << 22;
  ours.max_chunk_count = 1024;
  // Expected layout: "HEL" with 'F', the size, protocol version 0, the four limits in the order
  // set above, then the URL as a string.
  const std::string hello = EncodeHello(ours, "opc.tcp://h:1");
  BinaryReader r(hello, "test");
  EXPECT_EQ(r.Bytes(4), "HELF");
  EXPECT_EQ(r.UInt32(), hello.size());
  EXPECT_EQ(r.UInt32(), 0u);
  EXPECT_EQ(r.UInt32(), 65536u);
  EXPECT_EQ(r.UInt32(), 65536u);
  EXPECT_EQ(r.UInt32(), 1u << 22);
  EXPECT_EQ(r.UInt32(), 1024u);
  EXPECT_EQ(r.String(), "opc.tcp://h:1");
  // A URL of 5010 characters is refused while encoding the Hello, before anything is sent.
  test::ExpectFailure(FailureNumber(status::kBadTcpEndpointUrlInvalid),
                      [] { EncodeHello({}, "opc.tcp://" + std::string(5000, 'h')); });

  BinaryWriter ack;
  // Acknowledge body in the order the test reads it back: version, receive buffer, send buffer,
  // then two zeros.
  for (uint32_t v : {0u, 8192u, 16384u, 0u, 0u}) ack.UInt32(v);
  const TransportLimits server = DecodeAcknowledge(ack.bytes());
  EXPECT_EQ(server.receive_buffer_size, 8192u);
  EXPECT_EQ(server.send_buffer_size, 16384u);

  BinaryWriter small;
  // A receive buffer of 100 is refused as a decoding error, while 8192 above is accepted.
  for (uint32_t v : {0u, 100u, 8192u, 0u, 0u}) small.UInt32(v);
  test::ExpectFailure(FailureNumber(status::kBadDecodingError),
                      [&] { DecodeAcknowledge(small.bytes()); });
}

TEST(HelloTest, AnErrorCarriesTheServersStatusAndReason) {
  BinaryWriter w;
  // An error body is a status code followed by a reason string. The test expects both to surface
  // under the context given to FailWithServerError.
  w.UInt32(status::kBadTcpEndpointUrlInvalid);
  w.String("no such endpoint");
  test::ExpectFailureFrom("OpcUa.Connect", FailureNumber(status::kBadTcpEndpointUrlInvalid),
                          [&] { FailWithServerError(w.bytes(), "OpcUa.Connect"); },
                          {"no such endpoint"});
}

// Each MSG chunk, laid out as ServerChunk does, carries 24 bytes of header and ids. Within 8192
// that leaves 8168 body bytes, so 20000 bytes need three chunks.
TEST(ChunkTest, ALongRequestIsSplitToTheServersBuffer) {
  ChunkTarget target;
  target.channel_id = 5;
  target.token_id = 7;
  target.next_sequence_number = 51;
  target.server.receive_buffer_size = 8192;
  const std::string body(20000, 'b');
  const std::vector<std::string> chunks = EncodeChunks(MessageType::kMessage, target, 9, body);
  ASSERT_EQ(chunks.size(), 3u);
  std::string joined;
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_LE(chunks[i].size(), 8192u);
    const Chunk c = Decode(chunks[i]);
    // Every chunk but the last is 'C'; the last is 'F'.
    EXPECT_EQ(c.chunk_type, i + 1 == chunks.size() ? 'F' : 'C');
    EXPECT_EQ(c.channel_id, 5u);
    EXPECT_EQ(c.token_id, 7u);
    EXPECT_EQ(c.sequence_number, 51 + i);
    EXPECT_EQ(c.request_id, 9u);
    joined.append(c.body);
  }
  EXPECT_EQ(joined, body);
  // Sequence numbers 51, 52 and 53 were used, so the target now points at 54.
  EXPECT_EQ(target.next_sequence_number, 54u);

  // Three chunks are needed but only two are allowed, so encoding fails before any chunk is
  // returned.
  target.server.max_chunk_count = 2;
  test::ExpectFailure(FailureNumber(status::kBadTcpMessageTooLarge),
                      [&] { EncodeChunks(MessageType::kMessage, target, 10, body); });
}

TEST(ChunkTest, OpenChunkUsesSecurityPolicyNone) {
  ChunkTarget target;
  target.server.receive_buffer_size = 8192;
  const std::string chunk = EncodeOpenChunk(target, 1, "body");
  const Chunk c = Decode(chunk);
  EXPECT_EQ(c.type, MessageType::kOpen);
  EXPECT_EQ(c.sequence_number, 1u);
  EXPECT_EQ(c.body, "body");

  // An answer under another policy is refused.
  BinaryWriter w;
  // An OPN chunk written by hand: channel 1, a policy URI other than None, two null strings, then
  // sequence and request 1. The test expects decoding to refuse it.
  w.Raw("OPNF");
  w.UInt32(0);
  w.UInt32(1);
  w.String("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256");
  w.NullString();
  w.NullString();
  w.UInt32(1);
  w.UInt32(1);
  w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
  test::ExpectFailure(FailureNumber(status::kBadSecureChannelIdInvalid),
                      [&] { Decode(w.bytes()); });
}

TEST(MessageAssemblerTest, JoinsChunksAndRefusesWhatDoesNotBelong) {
  // For "too large", 60 + 41 = 101 body bytes exceed the assembler's limit of 100. For "too many
  // chunks", five chunks exceed its limit of 4.
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    StatusCode status;
    std::string body;
  } cases[] = {
      {"one chunk", {ServerChunk('F', 5, 100, 9, "abc")}, status::kGood, "abc"},
      {"three chunks",
       {ServerChunk('C', 5, 100, 9, "ab"), ServerChunk('C', 5, 101, 9, ""),
        ServerChunk('F', 5, 102, 9, "c")},
       status::kGood,
       "abc"},
      {"a gap in the sequence",
       {ServerChunk('C', 5, 100, 9, "ab"), ServerChunk('F', 5, 102, 9, "c")},
       status::kBadSequenceNumberInvalid,
       ""},
      {"another request", {ServerChunk('F', 5, 100, 8, "abc")}, status::kBadUnknownResponse, ""},
      {"another channel",
       {ServerChunk('F', 6, 100, 9, "abc")},
       status::kBadSecureChannelIdInvalid,
       ""},
      {"another type",
       {ServerChunk('F', 5, 100, 9, "abc", "CLO")},
       status::kBadTcpMessageTypeInvalid,
       ""},
      {"aborted",
       {ServerChunk('C', 5, 100, 9, "ab"),
        ServerChunk('A', 5, 101, 9, std::string("\x00\x00\x80\x80\xFF\xFF\xFF\xFF", 8))},
       status::kBadTcpMessageTooLarge,
       ""},
      {"too large",
       {ServerChunk('C', 5, 100, 9, std::string(60, 'x')),
        ServerChunk('F', 5, 101, 9, std::string(41, 'x'))},
       status::kBadTcpMessageTooLarge,
       ""},
      {"too many chunks",
       {ServerChunk('C', 5, 100, 9, ""), ServerChunk('C', 5, 101, 9, ""),
        ServerChunk('C', 5, 102, 9, ""), ServerChunk('C', 5, 103, 9, ""),
        ServerChunk('F', 5, 104, 9, "")},
       status::kBadTcpMessageTooLarge,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh assembler that takes up to 100 body bytes and 4 chunks, expecting
    // MSG on channel 5 for request 9.
    MessageAssembler assembler(100, 4);
    assembler.Expect(MessageType::kMessage, 5, 9);
    std::string body;
    ExpectStatus(c.status, [&] {
      for (const std::string& chunk : c.chunks) {
        // Add returns true only once the final chunk completes the message. A failing case
        // therefore leaves body empty, as its expected "" says.
        if (assembler.Add(Decode(chunk))) body = assembler.TakeBody();
      }
    });
    EXPECT_EQ(body, c.body);
  }
}

TEST(MessageAssemblerTest, SequenceNumbersRunOverTheWholeChannelAndWrap) {
  MessageAssembler assembler(100, 4);
  assembler.Expect(MessageType::kMessage, 5, 1);
  // The first message sits 1024 below the top of the 32-bit range. The next message starting at 3
  // is accepted, so the count may wrap there. A second message with the same number 3 is then
  // refused.
  EXPECT_TRUE(assembler.Add(Decode(ServerChunk('F', 5, 0xFFFFFFFF - 1024, 1, "a"))));
  assembler.Expect(MessageType::kMessage, 5, 2);
  EXPECT_TRUE(assembler.Add(Decode(ServerChunk('F', 5, 3, 2, "b"))));
  assembler.Expect(MessageType::kMessage, 5, 3);
  test::ExpectFailure(FailureNumber(status::kBadSequenceNumberInvalid),
                      [&] { assembler.Add(Decode(ServerChunk('F', 5, 3, 3, "c"))); });
}

}  // namespace
}  // namespace velmori::opcua
