/*
 * Reads and writes the fixed-size and length-prefixed primitives of the OPC UA binary encoding.
 * BinaryWriter appends each value, least significant byte first, to a string it owns. BinaryReader
 * walks a view with a position, and every read goes through Bytes, which checks what is left
 * before moving. The length-prefixed reads (StringView, ArrayLength) check the announced length
 * against the remaining bytes before anything is allocated. When such a check fails, they rewind
 * to where the length began, so the failure names the start of the bad field.
 */
#include "platform/opcua/opcua_binary.h"

#include <cstring>
#include <limits>

#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

// Double and Float move raw bit patterns with memcpy, which gives the wire's IEEE 754 values only
// with these sizes and this layout.
static_assert(sizeof(float) == 4 && sizeof(double) == 8 && std::numeric_limits<double>::is_iec559,
              "the binary encoding carries IEEE 754 numbers");

// Puts the lowest byte first, so 0x1234 goes out as 0x34, 0x12. Callers pass unsigned values so
// that the shifts take plain bits.
template <typename T>
void PutLittleEndian(std::string& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>(static_cast<uint8_t>(v >> (8 * i))));
  }
}

// The caller must hand over at least sizeof(T) bytes; Bytes(n) ensures that before each call.
template <typename T>
T GetLittleEndian(std::string_view bytes) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    v |= static_cast<T>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  }
  return v;
}

}  // namespace

void BinaryWriter::UInt16(uint16_t v) { PutLittleEndian(bytes_, v); }
void BinaryWriter::UInt32(uint32_t v) { PutLittleEndian(bytes_, v); }
// Writes the two's-complement bits as unsigned, so -2 goes out as 0xFE followed by seven 0xFF
// bytes.
void BinaryWriter::Int64(int64_t v) { PutLittleEndian(bytes_, static_cast<uint64_t>(v)); }

// Sends the IEEE bit pattern unchanged, so NaN payloads and -0.0 survive the trip.
void BinaryWriter::Double(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutLittleEndian(bytes_, bits);
}

void BinaryWriter::String(std::string_view v) {
  // The length travels as an Int32, and -1 is reserved for null, so a length above INT32_MAX
  // cannot be sent.
  if (v.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    Fail(status::kBadEncodingLimitsExceeded, "OpcUa.Encode",
         "a text of " + std::to_string(v.size()) + " bytes is too long to send");
  }
  Int32(static_cast<int32_t>(v.size()));
  bytes_.append(v);
}

// `offset` must point at four bytes already written; chunk encoding uses this to fill in the size
// once the chunk is complete.
void BinaryWriter::PatchUInt32(size_t offset, uint32_t v) {
  for (size_t i = 0; i < 4; ++i)
    bytes_[offset + i] = static_cast<char>(static_cast<uint8_t>(v >> (8 * i)));
}

// Returns a view into the reader's bytes, not a copy. On failure the position stays unchanged.
std::string_view BinaryReader::Bytes(size_t n) {
  if (n > remaining()) {
    Malformed("needs " + std::to_string(n) + " bytes, " + std::to_string(remaining()) +
              " are left");
  }
  const std::string_view v = bytes_.substr(position_, n);
  position_ += n;
  return v;
}

uint8_t BinaryReader::Byte() { return static_cast<uint8_t>(Bytes(1)[0]); }
uint16_t BinaryReader::UInt16() { return GetLittleEndian<uint16_t>(Bytes(2)); }
uint32_t BinaryReader::UInt32() { return GetLittleEndian<uint32_t>(Bytes(4)); }
uint64_t BinaryReader::UInt64() { return GetLittleEndian<uint64_t>(Bytes(8)); }

float BinaryReader::Float() {
  const uint32_t bits = UInt32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double BinaryReader::Double() {
  const uint64_t bits = UInt64();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// For bytes 01 00 09 00 00 00 'a' read after a UInt16, the length 9 exceeds the 1 byte left. The
// position rewinds to 2, and remaining() - 4 reports that 1 byte.
std::string_view BinaryReader::StringView() {
  const size_t at = position_;
  const int32_t length = Int32();
  if (length < -1) {
    position_ = at;
    Malformed("a text length of " + std::to_string(length));
  }
  // For a view, a null text and an empty one look alike; String() tells them apart.
  if (length == -1) return {};
  if (static_cast<size_t>(length) > remaining()) {
    position_ = at;
    Malformed("a text of " + std::to_string(length) + " bytes, " + std::to_string(remaining() - 4) +
              " are left");
  }
  return Bytes(static_cast<size_t>(length));
}

// Looks ahead for the null marker -1, then rewinds so StringView rereads the length with its own
// checks. With fewer than 4 bytes left, the lookahead is skipped and StringView's Int32 reports
// the shortage.
std::optional<std::string> BinaryReader::String() {
  const size_t at = position_;
  if (remaining() >= 4 && Int32() == -1) return std::nullopt;
  position_ = at;
  return std::string(StringView());
}

// Divides rather than multiplies, so a huge count cannot overflow. Length 3 with 8 bytes left and
// 4-byte elements gives 8 / 4 = 2 < 3, which fails. Only the count is consumed; the elements are
// left for the caller.
size_t BinaryReader::ArrayLength(size_t min_element_size) {
  const size_t at = position_;
  const int32_t length = Int32();
  if (length < -1) {
    position_ = at;
    Malformed("an array length of " + std::to_string(length));
  }
  if (length <= 0) return 0;
  const size_t n = static_cast<size_t>(length);
  if (n > remaining() / (min_element_size > 0 ? min_element_size : 1)) {
    position_ = at;
    Malformed("an array of " + std::to_string(n) + " elements in " +
              std::to_string(remaining() - 4) + " bytes");
  }
  return n;
}

// The position is wherever the failing read left it: the start of the field for rewinding reads,
// unchanged for Bytes.
void BinaryReader::Malformed(const std::string& problem) const {
  Fail(status::kBadDecodingError, "OpcUa.Decode",
       what_ + " at byte " + std::to_string(position_) + ": " + problem);
}

}  // namespace velmori::opcua
