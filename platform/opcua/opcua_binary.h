#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_BINARY_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_BINARY_H_

// The primitive types of the OPC UA binary encoding: little-endian
// integers and IEEE floats, and texts and byte strings as an Int32 length
// (-1 for null) followed by the bytes.
//
// The reader never reads past its bytes and never believes a length the
// bytes cannot hold: a string longer than what is left, or an array of
// more elements than what is left could encode, is a Failure
// (BadDecodingError) before anything is allocated for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmori::opcua {

class BinaryWriter {
 public:
  void Byte(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void Boolean(bool v) { Byte(v ? 1 : 0); }
  void UInt16(uint16_t v);
  void UInt32(uint32_t v);
  void Int32(int32_t v) { UInt32(static_cast<uint32_t>(v)); }
  void Int64(int64_t v);
  void Double(double v);
  // A String or ByteString; too long a text for an Int32 length is a
  // Failure (BadEncodingLimitsExceeded).
  void String(std::string_view v);
  void NullString() { Int32(-1); }
  void Raw(std::string_view v) { bytes_.append(v); }

  // Writes `v` over four bytes written before, at `offset`.
  void PatchUInt32(size_t offset, uint32_t v);

  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class BinaryReader {
 public:
  // `what` names the bytes in failures ("ReadResponse"). The reader
  // keeps a view of `bytes`, which must outlive it.
  BinaryReader(std::string_view bytes, std::string what) : bytes_(bytes), what_(std::move(what)) {}
  BinaryReader(std::string&& bytes, std::string what) = delete;

  uint8_t Byte();
  bool Boolean() { return Byte() != 0; }
  uint16_t UInt16();
  uint32_t UInt32();
  int32_t Int32() { return static_cast<int32_t>(UInt32()); }
  uint64_t UInt64();
  int64_t Int64() { return static_cast<int64_t>(UInt64()); }
  float Float();
  double Double();
  // A String or ByteString; nothing for a null one.
  std::optional<std::string> String();
  // The same, without copying: a view into the reader's bytes.
  std::string_view StringView();
  // The next `n` bytes.
  std::string_view Bytes(size_t n);
  void Skip(size_t n) { Bytes(n); }

  // An array's element count (0 for a null array), checked against what
  // is left: each element takes at least `min_element_size` bytes.
  size_t ArrayLength(size_t min_element_size);

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  std::string_view rest() const { return bytes_.substr(position_); }
  const std::string& what() const { return what_; }

  // Throws BadDecodingError naming the bytes and the position.
  [[noreturn]] void Malformed(const std::string& problem) const;

 private:
  std::string_view bytes_;
  std::string what_;
  size_t position_ = 0;
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_BINARY_H_
