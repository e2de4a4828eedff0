#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_TYPES_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_TYPES_H_

// The built-in types of the OPC UA binary encoding that the client sends
// or reads: node identifiers, values with their status, and the types it
// only has to step over (diagnostics, extension objects). Values of every
// built-in type are decoded, also nested ones, to a bounded depth; only
// numbers, truth values, date-times and texts keep their content.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/opcua/opcua_binary.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

struct NodeId {
  enum class Kind : uint8_t { kNumeric, kString, kGuid, kOpaque };

  uint16_t namespace_index = 0;
  Kind kind = Kind::kNumeric;
  uint32_t numeric = 0;
  std::string identifier;  // the text, the 16 bytes of the GUID, or the opaque bytes

  static NodeId Numeric(uint16_t ns, uint32_t id) { return {ns, Kind::kNumeric, id, {}}; }
  static NodeId String(uint16_t ns, std::string id) {
    return {ns, Kind::kString, 0, std::move(id)};
  }
  bool operator==(const NodeId&) const = default;
};

// "ns=1;s=FIC101.Description", for messages.
std::string NodeIdText(const NodeId& id);

// The built-in types, by their number in a Variant.
enum class BuiltinType : uint8_t {
  kNull = 0,
  kBoolean,
  kSByte,
  kByte,
  kInt16,
  kUInt16,
  kInt32,
  kUInt32,
  kInt64,
  kUInt64,
  kFloat,
  kDouble,
  kString,
  kDateTime,
  kGuid,
  kByteString,
  kXmlElement,
  kNodeId,
  kExpandedNodeId,
  kStatusCode,
  kQualifiedName,
  kLocalizedText,
  kExtensionObject,
  kDataValue,
  kVariant,
  kDiagnosticInfo,
};

// A DateTime: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct UtcTicks {
  int64_t ticks = 0;
  bool operator==(const UtcTicks&) const = default;
};

// A value as read. `scalar` holds the content of a scalar of the numeric
// types (a StatusCode as its number), of a Boolean, of a DateTime, of a
// String or an XmlElement (a null one as empty) and of a LocalizedText
// (its text); other scalars and arrays keep only their type, except an
// array of String, whose elements are in `strings`.
struct Variant {
  using Scalar =
      std::variant<std::monostate, bool, int64_t, uint64_t, float, double, std::string, UtcTicks>;

  BuiltinType type = BuiltinType::kNull;
  bool is_array = false;
  Scalar scalar;
  std::vector<std::string> strings;
};

struct DataValue {
  StatusCode status = status::kGood;
  Variant value;
};

// Nesting of values inside values (a Variant in a DataValue in an array
// of Variants ...) and of diagnostics inside diagnostics that the decoder
// follows; deeper input is malformed.
inline constexpr int kMaxNesting = 16;

void WriteNodeId(BinaryWriter& w, const NodeId& id);
NodeId ReadNodeId(BinaryReader& r);
// An ExpandedNodeId, of which only the NodeId is kept; one that names
// another server or a namespace by its URI is malformed here, as none of
// the messages the client reads carries one.
NodeId ReadExpandedNodeId(BinaryReader& r);

// A LocalizedText with a text and no locale.
void WriteLocalizedText(BinaryWriter& w, std::string_view text);
std::string ReadLocalizedText(BinaryReader& r);

Variant ReadVariant(BinaryReader& r, int depth = 0);
DataValue ReadDataValue(BinaryReader& r, int depth = 0);
void SkipDiagnosticInfo(BinaryReader& r, int depth = 0);
void SkipExtensionObject(BinaryReader& r);
// An array of DiagnosticInfo.
void SkipDiagnosticInfos(BinaryReader& r);

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_TYPES_H_
